/*
 * Checks how the platform and the emulated Android shell answer queries, and that two text flags
 * do not affect each other. The platform is asked of the current runtime, while shell fields live
 * in one shared instance that emulation fills and the fixture clears after each test.
 */
#include <gtest/gtest.h>

#include "engine/device/AndroidShell.h"
#include "engine/device/Device.h"
#include "engine/gui/TextSettings.h"
#include "engine/scene/Runtime.h"

namespace engine::device {
namespace {

class DeviceTest : public ::testing::Test {
protected:
    ~DeviceTest() override { AndroidShell::instance().clear(); }
    AndroidShell& shell() { return AndroidShell::instance(); }
};

TEST_F(DeviceTest, PlatformComesFromTheCurrentRuntime) {
    // No runtime exists yet, so this is the fallback answer.
    EXPECT_EQ(Device::platform(), PlatformKind::Desktop);
    Runtime runtime;
    EXPECT_FALSE(Device::isAndroid());
    runtime.host().setPlatform(PlatformKind::IOS);
    EXPECT_TRUE(Device::isIOS());
    // Replaces the platform set just above and fills the shell with the given channel in one call.
    Device::emulateAndroid(runtime, 1010);
    EXPECT_TRUE(Device::isAndroid());
    EXPECT_EQ(shell().staticIntField(AndroidShell::kChannelField), 1010);
}

TEST_F(DeviceTest, EmulatedShellCarriesTheShippedFields) {
    shell().emulate(7);
    EXPECT_EQ(shell().staticIntField("sChannel"), 7);
    EXPECT_EQ(shell().staticStringField("sAccountChannel"), "pelloro");
    EXPECT_EQ(shell().staticStringField("sMoneyChannel"), "default");
    shell().setStaticField("sMoneyChannel", std::string("store"));
    EXPECT_EQ(shell().staticStringField("sMoneyChannel"), "store");
}

TEST_F(DeviceTest, MissingOrMistypedFieldsAreErrors) {
    shell().emulate(3);
    // The field exists but holds a string; asking for it as the wrong type counts as missing.
    EXPECT_THROW(shell().staticIntField("sAccountChannel"), MissingMemberError);
    EXPECT_THROW(shell().staticStringField("sChannel"), MissingMemberError);
    shell().clear();
    // EXPECT_THROW checks only the type, so the message needs a catch of its own.
    try {
        shell().staticIntField("sChannel");
        ADD_FAILURE() << "a cleared shell still had sChannel";
    } catch (const MissingMemberError& e) {
        EXPECT_STREQ(e.what(), "the Android shell has no static int field 'sChannel'");
    }
}

TEST(TextSettingsTest, FlagsAreIndependent) {
    // Both flags are set first, so the test does not depend on values left by earlier code.
    gui::TextSettings::setCanTurkis(true);
    gui::TextSettings::setCanRussian(false);
    EXPECT_TRUE(gui::TextSettings::canTurkis());
    EXPECT_FALSE(gui::TextSettings::canRussian());
    gui::TextSettings::setCanTurkis(false);
    EXPECT_FALSE(gui::TextSettings::canTurkis());
}

}  // namespace
}  // namespace engine::device
