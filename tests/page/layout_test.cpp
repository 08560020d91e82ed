// The numbers that the page's tests and the web tools take from tools/page/harness/layout.mjs are
// the program's own: each export of the module against the value it is written from.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <string>

#include "app/reshape.h"
#include "gfx/toolbar.h"
#include "world/scene.h"

namespace {

const std::string kLayoutPath = std::string(CORVANE_SOURCE_DIR) + "/tools/page/harness/layout.mjs";

// Every `export const kName = number;` of the module; none when it cannot be read.
std::map<std::string, double> ExportedNumbers(const std::string& path) {
    std::ifstream file(path);
    const std::regex exported(R"(^export const (k\w+) = (-?[0-9]+(\.[0-9]+)?);)");
    std::map<std::string, double> numbers;
    std::smatch match;
    for (std::string line; std::getline(file, line);)
        if (std::regex_search(line, match, exported)) numbers[match[1]] = std::stod(match[2]);
    return numbers;
}

TEST(WebLayoutTest, TheModulesNumbersAreTheProgramsOwn) {
    const std::map<std::string, double> program = {
        {"kCanvasSize", kWindowSize},
        {"kSceneCentre", kWindowSize / 2},
        {"kWorldUnitsPerPixel", kWorldUnitsPerPixel},
        {"kButtonY", kToolbarRows.Middle()},
        {"kAgenteButtonX", kButtonColumns[0].Middle()},
        {"kObstaculoButtonX", kButtonColumns[1].Middle()},
        {"kRunButtonX", kButtonColumns[2].Middle()},
    };
    EXPECT_EQ(ExportedNumbers(kLayoutPath), program) << kLayoutPath;
}

}  // namespace
