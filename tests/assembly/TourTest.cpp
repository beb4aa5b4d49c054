// The tour's picture requests: names a file can carry safely, one picture a
// frame, numbered in the order asked, nothing without a tour.
#include "assembly/Tour.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using city::Tour;

// The tour is a single shared instance, so ending it after each test is what lets the next one
// count from 01 again.
class TourShots : public ::testing::Test {
protected:
    void SetUp() override { Tour::instance().begin("/tmp/tour"); }
    void TearDown() override { Tour::instance().end(); }
};

TEST_F(TourShots, AreNumberedInTheOrderAskedOnePerFrame) {
    Tour& tour = Tour::instance();
    EXPECT_EQ(tour.shot("street"), "/tmp/tour/01-street.png");
    // The street picture is still waiting, so a second request is refused. It uses up no number:
    // map-day-2 gets 02.
    EXPECT_THROW(tour.shot("map"), std::invalid_argument);
    EXPECT_EQ(tour.takeShot()->string(), "/tmp/tour/01-street.png");
    EXPECT_FALSE(tour.takeShot());
    EXPECT_EQ(tour.shot("map-day-2"), "/tmp/tour/02-map-day-2.png");
    EXPECT_EQ(tour.shots(), 2);
}

TEST_F(TourShots, RefuseNamesThatAreNotPlainWords) {
    // The length limit is tested from both sides: 41 letters are refused here and 40 are accepted
    // below.
    const std::string names[] = {
        "", "Street", "../up", "a/b", "a b", "caf\xc3\xa9", std::string(41, 'a'), "x.png"};
    for (const std::string& name : names) {
        EXPECT_THROW(Tour::instance().shot(name), std::invalid_argument) << name;
        EXPECT_FALSE(Tour::instance().takeShot()) << name;
    }
    // Still 01 after eight refusals, so a refused name takes no number.
    EXPECT_EQ(Tour::instance().shot(std::string(40, 'a')),
              "/tmp/tour/01-" + std::string(40, 'a') + ".png");
}

TEST_F(TourShots, AHoldLastsOneFrameAndEndingForgetsEverything) {
    Tour& tour = Tour::instance();
    tour.hold();
    EXPECT_TRUE(tour.takeHold());
    EXPECT_FALSE(tour.takeHold());
    tour.shot("street");
    tour.finish();
    // Ends with a picture waiting and the tour finished, so both have to be forgotten.
    tour.end();
    EXPECT_FALSE(tour.active());
    EXPECT_FALSE(tour.finished());
    EXPECT_FALSE(tour.takeShot());
    EXPECT_THROW(tour.shot("street"), std::invalid_argument);
}

}  // namespace
