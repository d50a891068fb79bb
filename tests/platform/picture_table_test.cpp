// One table of the picture corpus for both builds: under Windows the system's own loader must give
// what the table says of it, on Linux ours must give its own column.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/automation/conversion.h"
#include "platform/automation/late_binding.h"
#include "platform/os/picture.h"
#include "platform/os/picture_file.h"
#include "platform/os/screen_metrics.h"
#include "tests/platform/support/temp_folder.h"

namespace cab::os {
namespace {

#ifdef _WIN32
// Selects which column of the table this build is held to.
constexpr bool SystemLoader = true;
#else
constexpr bool SystemLoader = false;
#endif

const std::string Source = CABINET_SOURCE_DIR "/";

// What a load gives: a picture's HIMETRIC size and type, or the failed result.
struct Loaded {
    // A failed load keeps zero sizes and an empty type, both when loaded and when parsed from the
    // table, so comparing all the fields works for failures too.
    HResult result = hr::Ok;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::string type;

    friend bool operator==(const Loaded&, const Loaded&) = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it when a comparison fails. Its
// wording follows the table's own notation.
void PrintTo(const Loaded& l, std::ostream* os) {
    if (l.result.failed())
        *os << "fails 0x" << std::hex << std::uppercase << static_cast<std::uint32_t>(l.result.code);
    else
        *os << l.width << " x " << l.height << " " << l.type;
}

// "W x H bitmap", "W x H icon" or "fails 0xHRESULT".
Loaded parseResult(const std::string& text) {
    std::istringstream in(text);
    std::string first;
    in >> first;
    Loaded l;
    if (first == "fails") {
        std::string code;
        in >> code;
        // Base 16 lets stoul accept the leading 0x. A code that is not a number throws and fails
        // the test.
        l.result = hresultOf(static_cast<std::uint32_t>(std::stoul(code, nullptr, 16)));
        return l;
    }
    std::string times;
    l.width = std::stoi(first);
    in >> times >> l.height >> l.type;
    // Adds a failure and carries on, so one bad row does not hide the others.
    if (times != "x" || (l.type != "bitmap" && l.type != "icon")) ADD_FAILURE() << "not a result: " << text;
    return l;
}

struct Row {
    std::string file;  // relative to the source tree; "NAME:N" for the first N bytes of NAME
    Loaded system;
    Loaded ours;
    std::string why;
};

std::vector<Row> readTable() {
    std::ifstream in(Source + "tests/platform/data/pictures.txt");
    EXPECT_TRUE(in) << "the picture table";
    std::vector<Row> rows;
    for (std::string line; std::getline(in, line);) {
        // Blank lines and lines starting with # are not rows.
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::istringstream parts(line);
        // Up to three fields are used: the file with the system's result, our result, and the
        // reason they differ.
        for (std::string field; std::getline(parts, field, '|');) fields.push_back(field);
        std::istringstream first(fields[0]);
        Row row;
        std::string result;
        // Extraction stops at white space, so a file name in the table cannot contain any. The
        // rest of the field is the system's result.
        first >> row.file;
        std::getline(first, result);
        row.system = parseResult(result);
        // With only one field both loaders are held to the same result: "a.bmp 16 x 16 bitmap"
        // expects that size of either.
        row.ours = fields.size() > 1 ? parseResult(fields[1]) : row.system;
        if (fields.size() > 2) row.why = fields[2];
        // Fails for a second result without a reason.
        if ((fields.size() > 1) != !row.why.empty())
            ADD_FAILURE() << "a difference needs its reason: " << line;
        rows.push_back(row);
    }
    return rows;
}

std::string readBytes(const std::string& path) {
    // A file that cannot be opened yields an empty string, which the length check in the test then
    // catches.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

Loaded load(const std::string& path) {
    Ref<Dispatch> picture;
    Loaded l;
    l.result = loadPictureFile(path, picture);
    if (l.result.failed()) return l;
    l.width = toLong(getProperty(picture.get(), Picture::WidthId, "Width")).value;
    l.height = toLong(getProperty(picture.get(), Picture::HeightId, "Height")).value;
    const std::int16_t type = toInteger(getProperty(picture.get(), Picture::TypeId, "Type")).value;
    // An unexpected type is kept as its number, which matches neither word the table allows and so
    // shows up in the failure message.
    l.type = type == static_cast<std::int16_t>(PictureType::Bitmap) ? "bitmap"
             : type == static_cast<std::int16_t>(PictureType::Icon) ? "icon"
                                                                    : std::to_string(type);
    return l;
}

TEST(PictureTable, EveryFileLoadsAsTheTableSays) {
    // HIMETRIC sizes depend on the density, so at another one nearly every row would fail for a
    // reason unrelated to loading.
    ASSERT_EQ(screenMetrics().dotsPerInchX(), 96) << "the table's sizes are measured at 96 dots per inch";
    ASSERT_EQ(screenMetrics().dotsPerInchY(), 96);
    const test::TempFolder cut;
    const std::vector<Row> rows = readTable();
    ASSERT_FALSE(rows.empty());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file + (row.why.empty() ? "" : " (ours differs:" + row.why + ")"));
        std::string path = Source + row.file;
        if (const std::size_t colon = row.file.rfind(':'); colon != std::string::npos) {
            const std::string name = row.file.substr(0, colon);
            const std::size_t bytes = std::stoul(row.file.substr(colon + 1));
            const std::string whole = readBytes(Source + name);
            // The cut has to be shorter than the file, or the row would test the whole file. This
            // also stops on a missing file, whose length reads as 0.
            ASSERT_LT(bytes, whole.size());
            // The first 40 bytes of "dir/a.bmp" become "a.bmp.40", so different cuts of one file
            // get different names.
            path = cut.write(name.substr(name.rfind('/') + 1) + "." + std::to_string(bytes),
                             whole.substr(0, bytes));
        }
        EXPECT_EQ(load(path), SystemLoader ? row.system : row.ours);
    }
}

}  // namespace
}  // namespace cab::os
