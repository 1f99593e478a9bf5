/*
 * Runs the built tool's faces command as a child process over portrait frames and checks its exit
 * status, its standard output line by line and its standard error. The suite fixture writes the
 * frames once into a folder shared by every test. Each run() builds a shell command that redirects
 * both streams into files in a per-test folder and then reads them back. areaOf parses a face line
 * and checks its area against its sides. The tests cover ordinary output, the --near option, an
 * unreadable image that stops the run, and refused arguments.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include <opencv2/imgcodecs.hpp>

#include "facetracking/FaceDistance.h"
#include "support/PortraitFrames.h"
#include "support/TestEnvironment.h"

namespace quorvilander {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

struct ToolRun {
    // Stays -1 when the child did not exit normally, for example when a signal ended it.
    int status = -1;
    std::vector<std::string> lines;
    std::string errors;
};

std::string readAll(const std::filesystem::path& path)
{
    // A path that cannot be opened copies no characters, so the result is an empty string rather
    // than an exception.
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class FacesTool : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The frames are made once for the whole suite: frames is created here, deleted in
        // TearDownTestSuite, and path() depends on it.
        const cv::Mat portrait = testing::loadPortrait(testing::testDataPath("astronaut.png"));
        frames = new testing::TempDir;
        // On 720 lines: a face of 300 px is 450 on the 1080-line scale, one of 600 px is 900.
        cv::imwrite(path("far.png"), testing::portraitFrame(portrait, {1280, 720}, 300));
        cv::imwrite(path("near.png"), testing::portraitFrame(portrait, {1280, 720}, 600));
        // A 4:3 frame with the same share of face as near.png: 400 / 480 equals 600 / 720, and
        // both come to 900 on the 1080-line scale.
        cv::imwrite(path("near43.png"), testing::portraitFrame(portrait, {640, 480}, 400));
        cv::imwrite(path("blank.png"), testing::blankFrame({1280, 720}));
        // Text under an image name, so the file exists but cannot be decoded.
        std::ofstream(path("broken.png")) << "not an image";
    }
    static void TearDownTestSuite() { delete frames; }
    static std::string path(const std::string& name) { return (frames->path() / name).string(); }

    // Runs the tool with its configuration folder in a fresh place, so that a stray write shows.
    ToolRun run(const std::string& arguments)
    {
        const auto out = home.path() / "out.txt";
        const auto err = home.path() / "err.txt";
        // The tool path macro is a string literal joined to its neighbours. XDG_CONFIG_HOME points
        // at a folder nothing creates, so any configuration the tool writes shows up there.
        // Standard output and standard error go to separate files so that diagnostics never mix
        // with the checked lines.
        const std::string command = "XDG_CONFIG_HOME=" + (home.path() / "config").string() + " " QUORVILANDER_TOOL_PATH
                                    " faces " + arguments + " >" + out.string() + " 2>" + err.string();
        ToolRun result;
        const int status = std::system(command.c_str());
        // Status 0 passes, 1 means an unreadable image and 2 means bad arguments, as the tests
        // below expect.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::istringstream lines(readAll(out));
        for (std::string line; std::getline(lines, line);)
            result.lines.push_back(line);
        result.errors = readAll(err);
        return result;
    }

    static inline testing::TempDir* frames = nullptr;
    // A fresh folder for each test, so output files and any written configuration never carry over
    // between tests.
    testing::TempDir home;
};

// A face line's area, checked against its sides.
std::int64_t areaOf(const std::string& line)
{
    // regex_match needs the whole line to match, so any other line gives -1, which then fails the
    // callers' range checks.
    static const std::regex pattern(R"(face (\d+) x (\d+) area (\d+))");
    std::smatch match;
    if (!std::regex_match(line, match, pattern))
        return -1;
    const std::int64_t area = std::stoll(match[3]);
    // For example "face 500 x 450 area 225000" passes because 500 * 450 is 225000.
    EXPECT_EQ(area, std::stoll(match[1]) * std::stoll(match[2])) << line;
    return area;
}

TEST_F(FacesTool, PrintsFacesAndTheRecognizersCallsForEachFrame)
{
    const ToolRun result = run(path("far.png") + " " + path("near.png") + " " + path("blank.png"));
    ASSERT_EQ(result.status, 0) << result.errors;
    // Nine lines: four for the first frame (faces, face, foundFace, value), three for the second,
    // which is already tracked and so has no foundFace, and two for the blank one.
    ASSERT_EQ(result.lines.size(), 9u) << ::testing::PrintToString(result.lines);

    EXPECT_EQ(result.lines[0], "frame 1: faces 1");
    const std::int64_t farArea = areaOf(result.lines[1]);
    EXPECT_GT(farArea, 150000);
    EXPECT_LT(farArea, 250001);
    EXPECT_EQ(result.lines[2], "foundFace");
    EXPECT_EQ(result.lines[3], "gotValue 15");

    EXPECT_EQ(result.lines[4], "frame 2: faces 1");
    const std::int64_t nearArea = areaOf(result.lines[5]);
    EXPECT_GT(nearArea, 700000);
    // The expected value comes from the same valueForArea the tool uses, with the default column
    // (false).
    EXPECT_EQ(result.lines[6], "gotValue " + std::to_string(valueForArea(nearArea, false)));

    EXPECT_EQ(result.lines[7], "frame 3: faces 0");
    EXPECT_EQ(result.lines[8], "lostFace");

    // The recognizer's own diagnostics stay off standard output.
    EXPECT_THAT(result.errors, HasSubstr("RawValue: " + std::to_string(farArea)));
    EXPECT_THAT(result.errors, HasSubstr("Got Value!: 15"));
}

TEST_F(FacesTool, NearTurnsTheColumnForThisRunOnly)
{
    const ToolRun result = run("--near " + path("far.png") + " " + path("near43.png"));
    ASSERT_EQ(result.status, 0) << result.errors;
    ASSERT_EQ(result.lines.size(), 7u) << ::testing::PrintToString(result.lines);
    // Under --near the far frame gives -8, where the default gives 15.
    EXPECT_EQ(result.lines[3], "gotValue -8");
    // The same share of a 4:3 frame measures as near as on 16:9.
    const std::int64_t nearArea = areaOf(result.lines[5]);
    EXPECT_GT(nearArea, 700000);
    EXPECT_EQ(result.lines[6], "gotValue " + std::to_string(valueForArea(nearArea, true)));
    // The option must not be saved: nothing appears under the fresh configuration folder.
    EXPECT_FALSE(std::filesystem::exists(home.path() / "config" / "quorvilander"));
}

TEST_F(FacesTool, StopsAtAnImageItCannotRead)
{
    // One file that exists but cannot be decoded and one path that does not exist at all.
    for (const std::string& unreadable : {path("broken.png"), path("missing.png")}) {
        const ToolRun result = run(path("far.png") + " " + unreadable + " " + path("near.png"));
        EXPECT_EQ(result.status, 1);
        EXPECT_THAT(result.errors, HasSubstr(unreadable));
        // Output stops after the first frame, so near.png, which comes after the bad file, is
        // never processed.
        EXPECT_THAT(result.lines, ElementsAre("frame 1: faces 1", ::testing::StartsWith("face "), "foundFace", "gotValue 15"));
    }
}

TEST_F(FacesTool, RefusesAMissingImageOrAnUnknownOption)
{
    // No image at all, an option with no image after it, and an unknown option all give status 2.
    // The unknown option is named on standard error, and nothing is printed on standard output.
    EXPECT_EQ(run("").status, 2);
    EXPECT_EQ(run("--near").status, 2);
    const ToolRun unknown = run("--far " + path("far.png"));
    EXPECT_EQ(unknown.status, 2);
    EXPECT_THAT(unknown.errors, HasSubstr("--far"));
    EXPECT_TRUE(unknown.lines.empty());
}

}  // namespace
}  // namespace quorvilander
