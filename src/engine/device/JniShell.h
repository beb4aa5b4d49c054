#pragma once

#include <jni.h>

#include <string>

#include "engine/device/PlatformShell.h"

namespace engine::device {

// The real Android shell through JNI: the player class's static
// "currentActivity", the channel fields as static fields of that activity's
// class, and the members called on the activity with their JNI signatures.
// Calls run on the calling thread, which is attached to the VM when needed.
class JniShell : public PlatformShell {
public:
    static constexpr const char* kActivityField = "currentActivity";
    static constexpr const char* kActivitySignature = "Landroid/app/Activity;";

    // `playerClass` in JNI form, such as "com/example/Player". Throws
    // MissingMemberError when the class or its activity field is missing.
    JniShell(JavaVM& vm, const std::string& playerClass);
    ~JniShell() override;
    JniShell(const JniShell&) = delete;
    JniShell& operator=(const JniShell&) = delete;

    std::optional<ShellChannels> channels() override;
    void doGameEvent(const std::string& text) override;
    std::string deviceId() override;
    int notchScreenHeight() override;
    void doRestart(int delay) override;
    void release() override;

private:
    JNIEnv& env() const;
    jobject activity() const;
    jclass activityClass() const;
    jfieldID staticField(const char* name, const char* signature) const;
    jmethodID method(const char* name, const char* signature) const;
    // Turns a pending Java exception into a C++ one naming `what`.
    void check(JNIEnv& env, const std::string& what) const;
    std::string text(JNIEnv& env, jstring value) const;

    JavaVM& vm_;
    std::string playerClass_;
    jclass player_ = nullptr;
    jobject activity_ = nullptr;
    jclass activityClass_ = nullptr;
};

}  // namespace engine::device
