// The camera module the app loads when face tracking first needs it, and what loading reports.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "linux/services/CameraModule.h"
#include <filesystem>
#include <vector>

namespace quorvilander {
namespace {

using linux_host::loadCameraModule;

TEST(CameraModule, TheBuiltModuleLoadsAndGivesTheCamera)
{
    const auto load = loadCameraModule(QUORVILANDER_CAMERA_MODULE_PATH);
    ASSERT_NE(load.module, nullptr) << load.error;
    EXPECT_TRUE(load.error.empty());
    // Loaded twice, it is the same module object.
    EXPECT_EQ(loadCameraModule(QUORVILANDER_CAMERA_MODULE_PATH).module, load.module);
    EXPECT_FALSE(load.module->useCameraFile("/nonexistent/camera.avi"));
}

TEST(CameraModule, WhatCannotBeLoadedSaysWhy)
{
    struct Case {
        const char* file;
        const char* said;
    };
    const Case cases[] = {
        {"/nonexistent/libquorvilander-camera.so", "/nonexistent/libquorvilander-camera.so"},
        // A library, but not the camera's: it has no entry point.
        {"/lib/x86_64-linux-gnu/libz.so.1", "quorvilander_camera_module"},
        // Not a library at all.
        {QUORVILANDER_THIS_SOURCE, "CameraModuleTest.cpp"},
    };
    for (const Case& c : cases) {
        const auto load = loadCameraModule(c.file);
        EXPECT_EQ(load.module, nullptr) << c.file;
        EXPECT_THAT(load.error, ::testing::HasSubstr(c.said)) << c.file;
    }
}

TEST(CameraModule, IsLookedForBesideTheProgramThenInTheBuildTreeUnlessAPlaceIsChosen)
{
    unsetenv("QUORVILANDER_CAMERA_MODULE");
    const auto candidates = linux_host::cameraModuleCandidates();
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[0].filename(), "libquorvilander-camera.so");
    EXPECT_EQ(candidates[0].parent_path().filename(), "quorvilander");
    EXPECT_EQ(candidates[0].parent_path().parent_path().filename(), "lib");
    EXPECT_EQ(candidates[1], std::filesystem::path(QUORVILANDER_CAMERA_MODULE_PATH));

    setenv("QUORVILANDER_CAMERA_MODULE", "/elsewhere/camera.so", 1);
    EXPECT_EQ(linux_host::cameraModuleCandidates(), std::vector<std::filesystem::path>{"/elsewhere/camera.so"});
    unsetenv("QUORVILANDER_CAMERA_MODULE");
}

}  // namespace
}  // namespace quorvilander
