// read_bitmap_size and place_picture, linked in directly, over a recording sheet.
#include "picture.h"
#include "picture_files.h"
#include "picture_test_files.h"

#include "message_box_catcher.h"
#include "win/text.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

namespace {

// Tests read_bitmap_size and place_picture directly. recording_sheet stands in for the worksheet,
// so every range asked for and every picture added can be checked without a spreadsheet. Each test
// writes or deletes the bitmap at picture_file_path first, because neither function is given a
// path. place_picture asks the sheet for the range geometry, fits the picture into it and adds it.
// The failure it returns names the sheet operation that failed, and its operation is empty when it
// gave up for any other reason.
const std::string picture = picture_file_path;

struct added_picture {
    std::string path;
    float left, top, width, height;
};

// Records calls; range_geometry and add_picture fail on demand through geometry_fails and
// add_fails, and the other two operations do nothing and succeed.
class recording_sheet : public sheet {
public:
    range_box range;
    bool geometry_fails = false, add_fails = false;
    std::vector<std::string> ranges_asked;
    std::vector<added_picture> pictures;

    failure write_cell_text(int32_t, int32_t, const char*) override { return {}; }
    failure frame_range(const char*, const char*, int16_t) override { return {}; }
    failure range_geometry(const char* first, const char* last, range_box* box) override
    {
        // Recorded exactly as passed and before any failure, so a failed lookup still counts as
        // asked.
        ranges_asked.push_back(std::string(first) + ":" + last);
        if (geometry_fails)
            return {"Range", "no such range"};
        *box = range;
        return {};
    }
    failure add_picture(const char* path, float left, float top, float width, float height) override
    {
        // Recorded even when add_fails is set, so pictures lists attempts, not successes.
        pictures.push_back({path, left, top, width, height});
        if (add_fails)
            return {"Shapes.AddPicture", "refused"};
        return {};
    }
};

range_box box(double left, double top, double width, double height) { return {left, top, width, height}; }

void write_picture(int width, int height, int bits = 24)
{
    make_dirs("D:\\tq_conf\\temp");
    // Every pixel has one colour; only the size and depth matter here.
    ASSERT_TRUE(write_file(picture, make_bmp(width, height, bits, [](int, int) { return rgb{1, 2, 3}; })));
}

TEST(ReadBitmapSize, ReadsPixelsOfEitherDepthAndNamesAMissingFile)
{
    for (int bits : {24, 32}) {
        write_picture(37, 11, bits);
        long width = 0, height = 0;
        EXPECT_TRUE(read_bitmap_size(&width, &height));
        EXPECT_EQ(37, width);
        EXPECT_EQ(11, height);
    }

    // With the file gone, read_bitmap_size returns false, shows one box naming the path, and
    // leaves width at -1.
    DeleteFileA(picture.c_str());
    message_box_catcher boxes;
    long width = -1, height = -1;
    EXPECT_FALSE(read_bitmap_size(&width, &height));
    EXPECT_EQ(std::vector<std::string>{utf8_to_ansi("D:\\tq_conf\\temp\\ledgerfill_pictrue.bmp 文件不存在.")},
              boxes.texts());
    EXPECT_EQ(-1, width);
}

TEST(PlacePicture, FitsAndCentresThePictureNarrowedOnlyAtTheEnd)
{
    // A 400 x 300 picture (ratio 0.75) in each range less 8 points. In 200 x 100 the height
    // decides: h 92, w 122.67, top 24. In 100 x 200 the width decides: w 92, h 69, left 4, top
    // 65.5. 200 x 150 has the picture's own ratio and takes the height branch: h 142, top 34.
    const struct {
        range_box range;
        double left, top, width, height;
    } cases[] = {
        {box(50, 20, 200, 100), (200 - 92 / 0.75) * 0.5 + 50, 24, 92 / 0.75, 92},
        {box(0, 0, 100, 200), 4, 65.5, 92, 69},
        {box(10, 30, 200, 150), (200 - 142 / 0.75) * 0.5 + 10, 34, 142 / 0.75, 142},
    };
    write_picture(400, 300);
    for (const auto& c : cases) {
        recording_sheet target;
        target.range = c.range;
        message_box_catcher boxes;
        // No sheet call fails; the cells reach the sheet unchanged, $ signs included, and the
        // range is asked for once.
        EXPECT_EQ("", place_picture("B2", "$F$9", target).operation);
        EXPECT_TRUE(boxes.boxes().empty());
        EXPECT_EQ(std::vector<std::string>{"B2:$F$9"}, target.ranges_asked);
        ASSERT_EQ(1u, target.pictures.size());
        const added_picture& p = target.pictures[0];
        EXPECT_EQ(picture, p.path);
        // Expectations are formed in double and narrowed to float only at the comparison.
        EXPECT_EQ(static_cast<float>(c.left), p.left);
        EXPECT_EQ(static_cast<float>(c.top), p.top);
        EXPECT_EQ(static_cast<float>(c.width), p.width);
        EXPECT_EQ(static_cast<float>(c.height), p.height);
    }
}

TEST(PlacePicture, MissingFileShowsOneMessageAndAddsNothing)
{
    // A missing file stops place_picture before the range is asked for: one OK-only box, nothing
    // added, and an empty operation.
    DeleteFileA(picture.c_str());
    recording_sheet target;
    target.range = box(0, 0, 100, 100);
    message_box_catcher boxes;
    EXPECT_EQ("", place_picture("A1", "C3", target).operation);
    ASSERT_EQ(1u, boxes.boxes().size());
    EXPECT_EQ(utf8_to_ansi("没有产生图片文件, 将不可以帖图!"), boxes.boxes()[0].text);
    EXPECT_TRUE(boxes.boxes()[0].has_ok);
    EXPECT_FALSE(boxes.boxes()[0].has_cancel);
    EXPECT_TRUE(target.ranges_asked.empty());
    EXPECT_TRUE(target.pictures.empty());
}

TEST(PlacePicture, PlacesNothingForAFileThatIsNoPictureOrARangeWithoutRoom)
{
    // Each case must add nothing, show no box and return an empty operation: a bare BM signature,
    // an empty file, a range 6 points high that the 8-point margin leaves no room in, and a range
    // of zero width.
    const struct {
        const char* name;
        std::string file;
        range_box range;
    } cases[] = {
        {"not a bitmap", "BM but nothing more", box(0, 0, 100, 100)},
        {"empty file", "", box(0, 0, 100, 100)},
        {"range lower than the margin", make_bmp(40, 30, 24, [](int, int) { return rgb{}; }), box(0, 0, 300, 6)},
        {"range without width", make_bmp(40, 30, 24, [](int, int) { return rgb{}; }), box(0, 0, 0, 50)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(write_file(picture, c.file));
        recording_sheet target;
        target.range = c.range;
        message_box_catcher boxes;
        EXPECT_EQ("", place_picture("A1", "C3", target).operation);
        EXPECT_TRUE(boxes.boxes().empty());
        EXPECT_TRUE(target.pictures.empty());
    }
}

TEST(PlacePicture, TellsTheCallerWhenASheetOperationFailed)
{
    write_picture(20, 10);
    // A failed geometry lookup comes back as the Range failure, and nothing is added.
    recording_sheet no_range;
    no_range.geometry_fails = true;
    EXPECT_EQ("Range", place_picture("A1", "ZZZ", no_range).operation);
    EXPECT_TRUE(no_range.pictures.empty());

    recording_sheet no_picture;
    no_picture.range = box(0, 0, 100, 100);
    no_picture.add_fails = true;
    // The refused add is returned under Shapes.AddPicture.
    EXPECT_EQ("Shapes.AddPicture", place_picture("A1", "C3", no_picture).operation);
}

}  // namespace
