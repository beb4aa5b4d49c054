#include <gtest/gtest.h>
#include <jni.h>

#include <memory>
#include <string>

#include "PlatformFixture.h"
#include "engine/device/AndroidShell.h"
#include "engine/device/JavaText.h"
#include "engine/device/JniShell.h"

// The JVM's own start-up allocations live as long as the process; only ours are checked.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer finds this hook by its unmangled name, and each line it returns is one pattern
    // matched against the stack of a leaked allocation.
    return "leak:libjvm.so\nleak:libjava.so\n";
}

namespace city::test {
namespace {

using engine::device::JniShell;
using engine::device::MissingMemberError;

constexpr const char* kPlayerClass = "city/shell/Player";

// One JVM per process (JNI allows no second), running the stand-in classes.
JavaVM& javaVm() {
    // The lambda runs on the first call only. If it throws, the static stays uninitialised and the
    // next call tries again.
    static JavaVM* vm = [] {
        std::string classPath = std::string("-Djava.class.path=") + CITY_JAVA_CLASSES;
        // JavaVMOption holds a bare char pointer into classPath, so that string has to outlive the
        // JNI_CreateJavaVM call. -Xrs makes the VM leave signals such as SIGINT and SIGTERM alone;
        // the last two options pick the simplest collector and the quick compiler only.
        JavaVMOption options[] = {{classPath.data(), nullptr},
                                  {const_cast<char*>("-Xrs"), nullptr},
                                  {const_cast<char*>("-XX:+UseSerialGC"), nullptr},
                                  {const_cast<char*>("-XX:TieredStopAtLevel=1"), nullptr}};
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = sizeof(options) / sizeof(options[0]);
        args.options = options;
        // With JNI_FALSE an option the VM doesn't know fails the start instead of being skipped
        // silently.
        args.ignoreUnrecognized = JNI_FALSE;
        JavaVM* made = nullptr;
        JNIEnv* env = nullptr;
        // Creating the VM also attaches the calling thread. The env written here is dropped,
        // because env() asks the VM for it again.
        if (JNI_CreateJavaVM(&made, reinterpret_cast<void**>(&env), &args) != JNI_OK)
            throw std::runtime_error("cannot start the Java VM");
        return made;
    }();
    return *vm;
}

// The facts a stand-in activity is made with.
struct ShellFacts {
    // The tests fill this by position, so the field order matters; it is also the order of the
    // Java install() parameters.
    int channel;
    std::string account;
    std::string money;
    std::string deviceId;
    int notch;
};

// Raw JNI on the stand-ins, past the code under test.
class StandIns {
protected:
    JNIEnv& env() {
        // GetEnv succeeds only on a thread attached to the VM, here the one that first called
        // javaVm().
        void* found = nullptr;
        EXPECT_EQ(javaVm().GetEnv(&found, JNI_VERSION_1_6), JNI_OK);
        return *static_cast<JNIEnv*>(found);
    }
    jclass activityClass() { return env().FindClass("city/shell/GameActivity"); }

    jstring javaString(const std::string& text) {
        // NewString takes UTF-16 units and a count. NewStringUTF would expect Java's modified
        // UTF-8, which encodes an emoji or an embedded zero differently from the standard UTF-8
        // used here.
        const std::u16string wide = engine::device::JavaText::toUtf16(text);
        return env().NewString(reinterpret_cast<const jchar*>(wide.data()),
                               static_cast<jsize>(wide.size()));
    }
    // Makes a stand-in activity current, straight through JNI.
    void install(const ShellFacts& facts) {
        JNIEnv& jni = env();
        jclass type = activityClass();
        // The descriptor has to match the Java method exactly: int, three strings, int, returning
        // void. Otherwise the lookup yields null and leaves an exception pending.
        jmethodID install = jni.GetStaticMethodID(
            type, "install", "(ILjava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V");
        jni.CallStaticVoidMethod(type, install, facts.channel, javaString(facts.account),
                                 javaString(facts.money), javaString(facts.deviceId), facts.notch);
        // ASSERT leaves only this helper; the calling test carries on with the failure recorded.
        ASSERT_FALSE(jni.ExceptionCheck());
    }
    void clearActivity() {
        JNIEnv& jni = env();
        jclass player = jni.FindClass(kPlayerClass);
        jfieldID field = jni.GetStaticFieldID(player, "currentActivity", "Landroid/app/Activity;");
        jni.SetStaticObjectField(player, field, nullptr);
    }
    std::string callLog() {
        JNIEnv& jni = env();
        jclass type = activityClass();
        jmethodID log = jni.GetStaticMethodID(type, "callLog", "()Ljava/lang/String;");
        auto text = static_cast<jstring>(jni.CallStaticObjectMethod(type, log));
        const jchar* chars = jni.GetStringChars(text, nullptr);
        // The characters are not zero-terminated, so the length comes from GetStringLength, and
        // they are copied before the release makes the pointer invalid.
        std::u16string wide(reinterpret_cast<const char16_t*>(chars),
                            static_cast<std::size_t>(jni.GetStringLength(text)));
        jni.ReleaseStringChars(text, chars);
        return engine::device::JavaText::toUtf8(wide);
    }
};

class JniShellTest : public ::testing::Test, protected StandIns {};

TEST(JavaText, CrossesAsUtf16WithBrokenInputReplaced) {
    using engine::device::JavaText;
    struct Case {
        std::string utf8;
        std::u16string utf16;
        std::string back;
    };
    // The third text differs from the first only for broken input. A cut-off but valid start (E5
    // 9F) becomes one U+FFFD, whereas bytes that can't begin or continue a sequence get one each:
    // two for C0 AF, three for ED A0 80. The literals around "b" are split because a hex escape
    // would swallow the b as another digit.
    const Case cases[] = {
        {"plain", u"plain", "plain"},
        {"城 مرحبا", u"城 مرحبا", "城 مرحبا"},
        {"😀", u"\xD83D\xDE00", "😀"},
        {"a\xFF"
         "b",
         u"a\xFFFD"
         u"b",
         "a\xEF\xBF\xBD"
         "b"},
        {"\xE5\x9F", u"\xFFFD", "\xEF\xBF\xBD"},                    // cut short
        {"\xC0\xAF", u"\xFFFD\xFFFD", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong
        {"\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JavaText::toUtf16(c.utf8), c.utf16) << c.back;
        EXPECT_EQ(JavaText::toUtf8(JavaText::toUtf16(c.utf8)), c.back);
    }
    EXPECT_EQ(JavaText::toUtf8(u"x\xD83Dy"), "x\xEF\xBF\xBDy");  // a lone high surrogate
    EXPECT_EQ(JavaText::toUtf8(u"\xDE00"), "\xEF\xBF\xBD");
}

TEST_F(JniShellTest, ReadsTheChannelFieldsOfTheCurrentActivity) {
    const ShellFacts cases[] = {
        {1010, "pelloro", "default", "id-1", 0},
        {3, "google", "googleplay", "id-2", 0},
        {-7, "", "渠道", "id-3", 0},
    };
    for (const ShellFacts& facts : cases) {
        SCOPED_TRACE(facts.channel);
        install(facts);
        // The shell is built after install(), since its constructor throws when no activity is
        // current.
        JniShell shell(javaVm(), kPlayerClass);
        const auto read = shell.channels();
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->code, facts.channel);
        EXPECT_EQ(read->account, facts.account);
        EXPECT_EQ(read->money, facts.money);
    }
}

TEST_F(JniShellTest, CallsTheActivitysMembersWithTheirArguments) {
    install({1010, "pelloro", "default", "device-42 😀", 38});
    JniShell shell(javaVm(), kPlayerClass);
    // 17 code points, one beyond the BMP.
    shell.doGameEvent("{\"n\":\"😀 مرحبا 城\"}");
    EXPECT_EQ(shell.deviceId(), "device-42 😀");
    EXPECT_EQ(shell.notchScreenHeight(), 38);
    shell.doRestart(1500);
    // The #17 counts the emoji once; UTF-16 units would give 18.
    EXPECT_EQ(callLog(),
              "doGameEvent({\"n\":\"😀 مرحبا 城\"})#17|GetDeveceUUID()|"
              "GetNotchScreenHeight()|doRestart(1500)");
}

TEST_F(JniShellTest, MissingClassesFieldsAndActivitiesAreMissingMembers) {
    EXPECT_THROW(JniShell(javaVm(), "city/shell/NoSuchPlayer"), MissingMemberError);
    clearActivity();
    EXPECT_THROW(JniShell(javaVm(), kPlayerClass), MissingMemberError);
    // The activity class itself has no currentActivity field.
    EXPECT_THROW(JniShell(javaVm(), "city/shell/GameActivity"), MissingMemberError);
    // JniShell has to clear the Java exceptions its failed lookups raise, because most JNI calls
    // are not allowed while one is pending.
    EXPECT_FALSE(env().ExceptionCheck());
}

TEST_F(JniShellTest, AJavaExceptionIsAnErrorAndAReleasedShellCallsNothing) {
    install({1, "a", "b", "c", 0});
    JniShell shell(javaVm(), kPlayerClass);
    EXPECT_THROW(shell.doRestart(-1), std::runtime_error);
    EXPECT_FALSE(env().ExceptionCheck());
    shell.release();
    EXPECT_THROW(shell.doGameEvent("after"), MissingMemberError);
    EXPECT_THROW(shell.channels(), MissingMemberError);
    // The failing restart did reach Java and was logged before it threw. The event sent after
    // release() did not.
    EXPECT_EQ(callLog(), "doRestart(-1)");
}

// On Android the native shell installed at load time is the one asked; a
// desktop run asks it nothing.
class JniSelectionTest : public PlatformFixture, protected StandIns {};

TEST_F(JniSelectionTest, TheInstalledJniShellServesAndroidRunsOnly) {
    install({1010, "google", "googleplay", "jvm-device", 44});
    // Ownership passes to Shells; the fixture's destructor removes the shell again.
    engine::device::Shells::installNative(std::make_unique<JniShell>(javaVm(), kPlayerClass));
    runtime_.host().setPlatform(engine::PlatformKind::Android);
    settle();
    EXPECT_EQ(SDKManager::currentChannel(), 1010);
    EXPECT_EQ(SDKManager::accountChannel, "google");
    EXPECT_EQ(SDKManager::moneyChannel, "googleplay");
    EXPECT_EQ(sdk_->GetDeveiceUUID(), "jvm-device");
    sdk_->DoGameEvent("pay");
    // Reading the channels leaves no entry, as they are fields and not calls.
    EXPECT_EQ(callLog(), "GetDeveceUUID()|doGameEvent(pay)#3");

    runtime_.host().setPlatform(engine::PlatformKind::Desktop);
    runtime_.display().setSize(1125, 2436);
    EXPECT_EQ(sdk_->GetDeveiceUUID(), "");
    // 38 comes from the display size just set; the installed shell would have answered 44.
    EXPECT_EQ(sdk_->GetDeveiceNotchScreenHeight(), 38);
    EXPECT_EQ(callLog(), "GetDeveceUUID()|doGameEvent(pay)#3");
    EXPECT_TRUE(engine::device::AndroidShell::instance().calls().empty());
}

}  // namespace
}  // namespace city::test
