// Every layout file keeps to the one look: its colours come from the palette, its text sizes
// from the type scale, and every picture it names is in the client's resources.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/widget/Theme.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

// The sources themselves are checked, not a built copy: layouts are read from the view folder and
// the pictures they name from the res folder beside it.
const fs::path CLIENT = fs::path(QV_SOURCE_DIR) / "content/client";

// Compares only the first three numbers, exactly, so an alpha in fourth place is ignored. Anything
// that is not an array of at least three entries counts as outside the palette.
bool inPalette(const rapidjson::Value& rgb) {
    if (!rgb.IsArray() || rgb.Size() < 3)
        return false;
    for (const theme::Rgb& c : theme::PALETTE)
        if (rgb[0].GetInt() == c.r && rgb[1].GetInt() == c.g && rgb[2].GetInt() == c.b)
            return true;
    return false;
}

// The size must equal a scale entry exactly as a float; there is no tolerance, so a size between
// two steps is a fault.
bool inTypeScale(const rapidjson::Value& size) {
    if (!size.IsNumber())
        return false;
    for (float s : theme::TYPE_SCALE)
        if (size.GetFloat() == s)
            return true;
    return false;
}

// Every sprite-frame name of the shipped sheets, as the property lists spell them.
const std::string& allSheets() {
    // Built on the first call and kept for the rest of the run, so the property lists are read
    // once and not for each picture.
    static const std::string text = [] {
        std::string all;
        for (const auto& entry : fs::directory_iterator(CLIENT / "res"))
            if (entry.path().extension() == ".plist")
                all += testfiles::readFile(entry.path());
        return all;
    }();
    return text;
}

// Faults are collected instead of asserted on the spot, so one run lists what is wrong in a
// layout. The test makes a new Check for each file.
struct Check {
    std::vector<std::string> faults;

    // Walks the tree from parent to children, extending the path on the way down, so a fault reads
    // like "/Panel_1/Button_1: fontSize outside the type scale". A node without a name appears as
    // "?".
    void node(const rapidjson::Value& n, const std::string& path) {
        const std::string here = path + "/" + (n.HasMember("name") ? n["name"].GetString() : "?");
        for (const char* field : {"textColor", "titleColor", "backgroundColor"})
            if (n.HasMember(field) && !inPalette(n[field]))
                faults.push_back(here + ": " + field + " outside the palette");
        if (n.HasMember("outline") && n["outline"].HasMember("color") && !inPalette(n["outline"]["color"]))
            faults.push_back(here + ": outline colour outside the palette");
        for (const char* field : {"fontSize", "titleFontSize"})
            if (n.HasMember(field) && !inTypeScale(n[field]))
                faults.push_back(here + ": " + field + " outside the type scale");
        // A picture field that is absent or not an object is skipped. Otherwise "file" is looked
        // up on disk and "frame" in the sheets' text.
        for (const char* field : {"normal", "pressed", "disabled", "image", "backgroundImage"}) {
            if (!n.HasMember(field) || !n[field].IsObject())
                continue;
            const rapidjson::Value& picture = n[field];
            if (picture.HasMember("file") && !fs::exists(CLIENT / "res" / picture["file"].GetString()))
                faults.push_back(here + ": missing picture " + picture["file"].GetString());
            // The surrounding key tags force a match on the whole name: "star.png" is not found
            // merely because a sheet holds "bigstar.png".
            if (picture.HasMember("frame") &&
                allSheets().find(std::string("<key>") + picture["frame"].GetString() + "</key>") == std::string::npos)
                faults.push_back(here + ": missing frame " + picture["frame"].GetString());
        }
        if (n.HasMember("children"))
            for (const auto& child : n["children"].GetArray())
                node(child, here);
    }
};

}  // namespace

TEST(LayoutTheme, EveryLayoutUsesThePaletteTheTypeScaleAndShippedPictures) {
    int files = 0;
    for (const auto& entry : fs::directory_iterator(CLIENT / "view")) {
        if (entry.path().extension() != ".json")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        rapidjson::Document document;
        document.Parse(testfiles::readFile(entry.path()).c_str());
        ASSERT_FALSE(document.HasParseError());
        Check check;
        check.node(document, "");
        for (const std::string& fault : check.faults)
            ADD_FAILURE() << fault;
    }
    // Without this, an empty view folder would pass with nothing checked.
    EXPECT_GT(files, 0);
}
