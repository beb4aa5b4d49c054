/*
 * Reaches a Java activity through JNI. The constructor finds it in a static field of the player
 * class and holds the player class, the activity and the activity's class as global references
 * until release. A call then takes the current thread's environment, looks its member up by name
 * and signature, uses it, and goes through check, which turns a pending Java exception into a C++
 * one. Texts cross as UTF-16 by way of JavaText.
 */
#include "engine/device/JniShell.h"

#include <stdexcept>

#include "engine/device/AndroidShell.h"
#include "engine/device/JavaText.h"

namespace engine::device {
namespace {

// A local reference freed when the scope ends, so long sessions cannot fill
// the VM's local reference table.
class LocalRef {
public:
    LocalRef(JNIEnv& env, jobject ref) : env_(env), ref_(ref) {}
    ~LocalRef() {
        if (ref_) env_.DeleteLocalRef(ref_);
    }
    LocalRef(const LocalRef&) = delete;
    LocalRef& operator=(const LocalRef&) = delete;
    jobject get() const { return ref_; }

private:
    JNIEnv& env_;
    jobject ref_;
};

}  // namespace

JniShell::JniShell(JavaVM& vm, const std::string& playerClass)
    : vm_(vm), playerClass_(playerClass) {
    JNIEnv& jni = env();
    LocalRef player(jni, jni.FindClass(playerClass.c_str()));
    // FindClass reports failure as a pending exception and a null class, so this must come before
    // the class is used.
    check(jni, "the shell's player class '" + playerClass + "'");
    // A local reference is good only on this thread and until it is freed; the global one lets
    // later calls from other threads use the class.
    player_ = static_cast<jclass>(jni.NewGlobalRef(player.get()));
    jfieldID field = jni.GetStaticFieldID(player_, kActivityField, kActivitySignature);
    check(jni, "the static field '" + std::string(kActivityField) + "' of " + playerClass);
    LocalRef current(jni, jni.GetStaticObjectField(player_, field));
    check(jni, kActivityField);
    if (!current.get()) {
        // The destructor does not run for an object whose constructor throws, so the reference to
        // the player class is dropped here.
        release();
        throw MissingMemberError("the shell's " + std::string(kActivityField) + " is null");
    }
    activity_ = jni.NewGlobalRef(current.get());
    LocalRef type(jni, jni.GetObjectClass(activity_));
    // Taken from the object, not from the field's declared type, so members that a subclass of
    // Activity adds can be found.
    activityClass_ = static_cast<jclass>(jni.NewGlobalRef(type.get()));
}

JniShell::~JniShell() {
    release();
}

std::optional<ShellChannels> JniShell::channels() {
    JNIEnv& jni = env();
    ShellChannels read;
    read.code = jni.GetStaticIntField(activityClass(), staticField(kChannelField, "I"));
    check(jni, kChannelField);
    for (auto [name, slot] : {std::pair{kAccountChannelField, &read.account},
                              std::pair{kMoneyChannelField, &read.money}}) {
        jfieldID field = staticField(name, "Ljava/lang/String;");
        LocalRef value(jni, jni.GetStaticObjectField(activityClass(), field));
        check(jni, name);
        *slot = text(jni, static_cast<jstring>(value.get()));
    }
    return read;
}

void JniShell::doGameEvent(const std::string& eventText) {
    JNIEnv& jni = env();
    jmethodID call = method(kGameEventMethod, "(Ljava/lang/String;)V");
    const std::u16string wide = JavaText::toUtf16(eventText);
    // The length counts UTF-16 units, not characters, so an emoji counts as two. jchar and
    // char16_t are both 16 bits wide, which the cast relies on.
    LocalRef argument(jni, jni.NewString(reinterpret_cast<const jchar*>(wide.data()),
                                         static_cast<jsize>(wide.size())));
    // A failed NewString leaves an exception pending, and the method must not be called in that
    // state.
    check(jni, "the text of a game event");
    jni.CallVoidMethod(activity(), call, argument.get());
    check(jni, kGameEventMethod);
}

std::string JniShell::deviceId() {
    JNIEnv& jni = env();
    jmethodID call = method(kDeviceIdMethod, "()Ljava/lang/String;");
    LocalRef value(jni, jni.CallObjectMethod(activity(), call));
    // Must precede text(), which makes further JNI calls that are not allowed while an exception
    // is pending.
    check(jni, kDeviceIdMethod);
    return text(jni, static_cast<jstring>(value.get()));
}

int JniShell::notchScreenHeight() {
    JNIEnv& jni = env();
    jmethodID call = method(kNotchHeightMethod, "()I");
    const jint height = jni.CallIntMethod(activity(), call);
    check(jni, kNotchHeightMethod);
    return height;
}

void JniShell::doRestart(int delay) {
    JNIEnv& jni = env();
    jmethodID call = method(kRestartMethod, "(I)V");
    jni.CallVoidMethod(activity(), call, static_cast<jint>(delay));
    check(jni, kRestartMethod);
}

void JniShell::release() {
    // Leaving before env() makes a second release, or destruction after a release, a no-op that
    // does not touch the VM.
    if (!player_ && !activity_ && !activityClass_) return;
    JNIEnv& jni = env();
    // Nulling the handles makes activity() and activityClass() throw MissingMemberError from now
    // on, where a stale handle would reach the VM.
    for (jobject* ref : {reinterpret_cast<jobject*>(&player_), &activity_,
                         reinterpret_cast<jobject*>(&activityClass_)}) {
        if (*ref) jni.DeleteGlobalRef(*ref);
        *ref = nullptr;
    }
}

JNIEnv& JniShell::env() const {
    void* found = nullptr;
    // An environment belongs to one thread, so it is asked for at each call and not kept in a
    // field.
    const jint state = vm_.GetEnv(&found, JNI_VERSION_1_6);
    if (state == JNI_EDETACHED) {
        if (vm_.AttachCurrentThread(&found, nullptr) != JNI_OK)
            throw std::runtime_error("cannot attach this thread to the Java VM");
    } else if (state != JNI_OK) {
        throw std::runtime_error("the Java VM offers no JNI 1.6 environment");
    }
    return *static_cast<JNIEnv*>(found);
}

jobject JniShell::activity() const {
    if (!activity_) throw MissingMemberError("the shell's activity was released");
    return activity_;
}

jclass JniShell::activityClass() const {
    if (!activityClass_) throw MissingMemberError("the shell's activity was released");
    return activityClass_;
}

jfieldID JniShell::staticField(const char* name, const char* signature) const {
    JNIEnv& jni = env();
    jfieldID field = jni.GetStaticFieldID(activityClass(), name, signature);
    check(jni, "the static field '" + std::string(name) + "' (" + signature + ")");
    return field;
}

jmethodID JniShell::method(const char* name, const char* signature) const {
    JNIEnv& jni = env();
    jmethodID found = jni.GetMethodID(activityClass(), name, signature);
    check(jni, "the method '" + std::string(name) + "' " + signature);
    return found;
}

void JniShell::check(JNIEnv& jni, const std::string& what) const {
    if (!jni.ExceptionCheck()) return;
    // The exception is held and then cleared before the lookups below, since FindClass must not be
    // called while one is pending.
    LocalRef thrown(jni, jni.ExceptionOccurred());
    jni.ExceptionClear();
    bool missing = false;
    for (const char* kind :
         {"java/lang/NoSuchFieldError", "java/lang/NoSuchMethodError",
          "java/lang/NoClassDefFoundError", "java/lang/ClassNotFoundException"}) {
        LocalRef type(jni, jni.FindClass(kind));
        // Tells a member or class that does not exist from one that ran and threw; callers can
        // catch MissingMemberError for the first alone.
        if (type.get() && jni.IsInstanceOf(thrown.get(), static_cast<jclass>(type.get())))
            missing = true;
    }
    jni.ExceptionClear();
    if (missing) throw MissingMemberError("the Android shell has no " + what);
    throw std::runtime_error("the Android shell failed at " + what);
}

std::string JniShell::text(JNIEnv& jni, jstring value) const {
    // A null Java string reads as empty text, so an unset account or money channel is not an
    // error.
    if (!value) return {};
    const jsize length = jni.GetStringLength(value);
    const jchar* chars = jni.GetStringChars(value, nullptr);
    // Null here means the VM could not provide the characters and raised its own exception, which
    // gives way to the C++ one.
    if (!chars) {
        jni.ExceptionClear();
        throw std::runtime_error("cannot read a text from the Android shell");
    }
    // The characters need not end in a zero, so the view carries the length.
    std::string out = JavaText::toUtf8(
        std::u16string_view(reinterpret_cast<const char16_t*>(chars), static_cast<size_t>(length)));
    // `out` holds its own copy by now, so the VM's characters can be given back.
    jni.ReleaseStringChars(value, chars);
    return out;
}

}  // namespace engine::device
