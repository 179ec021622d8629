/*
 * Tests loading and saving through the view's messages, using real files with temporary names. The
 * fixture gives each test a view with two unsaved stars, a path built from a fresh base name and a
 * recorder for the message boxes that failures raise. The tests send a save or load, then compare
 * the stars, the path, the modified flag and the status line. One test repeats this under injected
 * read and write faults, and the last drives the progress text directly.
 */
#include "appframe/vtapp/boxrecorder.h"
#include "appframe/vtfile/paths.h"
#include "platform/os/fault_loop.h"
#include "platform/os/os.h"
#include "view/constellationfile.h"
#include "view/statusprogress.h"
#include "view/viewmessages.h"
#include "view/viewtestwindow.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// A view with two stars drawn, and a fresh constellation path for it.
class ViewFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(view.view, nullptr);
        string unique = TempFileName("SGV");
        base = unique.c_str();
        path = base + kConstellationSuffix;
        // Adding stars this way marks the view as modified, which the first test relies on.
        view.view->AddStarAt(10, 20);
        view.view->AddStarAt(30, 40);
    }
    void TearDown() override {
        // One test leaves the file read-only, and Windows refuses to delete such a file until the
        // attribute is cleared.
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        os::RemoveFile(path.c_str());
        os::RemoveFile(base.c_str());
    }
    LRESULT Send(UINT message, const std::string &text) {
        // The message carries only a pointer to the text. That is enough because SendMessage
        // returns after the view has handled it, while the string still exists.
        return SendMessageA(view.window, message, reinterpret_cast<WPARAM>(text.c_str()), 0);
    }
    std::string Status() { return view.view->panels[0]->Line(0); }
    std::string Path() {
        const char *p = reinterpret_cast<const char *>(SendMessageA(view.window, vm::GetPath, 0, 0));
        // A null pointer counts as an empty path, since a std::string cannot be built from null.
        return p ? p : "";
    }
    bool Modified() { return SendMessageA(view.window, vm::GetModified, 0, 0) != 0; }

    ViewWindow view{200, 100};
    BoxRecorder boxes;
    std::string base, path;
};

TEST_F(ViewFilesTest, SaveAndLoadTakeTheFileNameAndShowTheCount) {
    EXPECT_TRUE(Modified());
    ASSERT_EQ(Send(vm::Save, path), 1);
    EXPECT_FALSE(Modified());
    EXPECT_EQ(Path(), path);
    // The status shows the name without the suffix, so it is taken from base and not from path.
    std::string name = FileNamePart(base.c_str()).c_str();
    EXPECT_EQ(Status(), "Constellation: " + name + " (2 stars)");

    SendMessageA(view.window, vm::ClearAll, 0, 0);
    EXPECT_EQ(Status(), "vacuum");
    ASSERT_EQ(Send(vm::Load, path), 1);
    EXPECT_EQ(view.view->mainGroup.Count(), 2);
    EXPECT_EQ(view.view->visibleStars.Count(), 2);
    EXPECT_FALSE(Modified());
    EXPECT_EQ(Path(), path);
    EXPECT_EQ(Status(), "Constellation: " + name + " (2 stars)");
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(ViewFilesTest, AnEmptyConstellationLoadsAsAnEmptyViewNamedAfterTheFile) {
    SendMessageA(view.window, vm::ClearAll, 0, 0);
    ASSERT_EQ(Send(vm::Save, path), 1);
    // An added star makes the load visible: if it left the view alone, the count would be 1 and
    // not 0.
    view.view->AddStarAt(1, 1);
    ASSERT_EQ(Send(vm::Load, path), 1);
    EXPECT_EQ(view.view->mainGroup.Count(), 0);
    // With no stars the status leaves out the count in brackets.
    EXPECT_EQ(Status(), "Constellation: " + std::string(FileNamePart(base.c_str()).c_str()));
}

TEST_F(ViewFilesTest, AFailedLoadChangesNothing) {
    ASSERT_EQ(Send(vm::Save, path), 1);
    view.view->AddStarAt(50, 50); // modified again, three stars
    std::string junk = base + ".junk";
    FILE *f = std::fopen(junk.c_str(), "wb");
    std::fputs("not a table", f);
    std::fclose(f);
    // One file exists but has the wrong contents, the other does not exist. Both must fail in the
    // same way and raise one box each.
    for (const std::string &bad : {junk, base + ".missing"}) {
        EXPECT_EQ(Send(vm::Load, bad), 0) << bad;
        EXPECT_EQ(view.view->mainGroup.Count(), 3);
        EXPECT_EQ(Path(), path);
        EXPECT_TRUE(Modified());
    }
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, "Unable to open file " + junk);
    os::RemoveFile(junk.c_str());
}

TEST_F(ViewFilesTest, ASaveOverAReadOnlyFileTakesTheNameButStaysModified) {
    ASSERT_EQ(Send(vm::Save, path), 1);
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    std::string other = base + "-other" + kConstellationSuffix;
    ASSERT_EQ(Send(vm::Save, other), 1); // somewhere else first, so the name visibly changes back
    os::RemoveFile(other.c_str());
    view.view->AddStarAt(5, 5);
    EXPECT_EQ(Send(vm::Save, path), 0);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Unable to create file " + path);
    // SaveFile sets the path whether or not the write succeeded, but clears the modified flag only
    // after a success.
    EXPECT_EQ(Path(), path);
    EXPECT_TRUE(Modified());
}

// Through the view's messages, at every read fault of a load and every write fault of a save: a failed load
// leaves the stars, path and modified flag as they were; a failed save keeps the stars and takes the path.
TEST_F(ViewFilesTest, FaultsOfLoadsAndSavesLeaveTheViewAsItWas) {
    std::string other = base + "-other" + kConstellationSuffix;
    {
        ivec<StarPoint> stars;
        // Fifty stars, so that a finished load cannot be confused with the three stars the view
        // holds before it.
        for (int i = 0; i < 50; ++i)
            stars.Add(new StarPoint{double(i), double(i), 300});
        ASSERT_TRUE(SaveConstellation(nullptr, other.c_str(), stars));
    }
    // Before each run: three stars, the path of the first file, modified.
    auto setup = [&]() {
        SendMessageA(view.window, vm::ClearAll, 0, 0);
        view.view->AddStarAt(10, 20);
        view.view->AddStarAt(30, 40);
        Send(vm::Save, path);
        view.view->AddStarAt(50, 60);
        // Cleared last, so that the boxes counted afterwards belong to the operation under test
        // alone.
        boxes.boxes.clear();
    };
    auto load = [&]() { return Send(vm::Load, other) == 1; };
    // A run without failure must show the new file completely; a failed one must show the old
    // state and exactly one box. Anything in between, such as some of the fifty stars, is not
    // clean.
    auto loaded = [&](const fault_loop::Outcome &o) {
        if (o.ok)
            return !o.raised && view.view->mainGroup.Count() == 50 && Path() == other && !Modified();
        return !o.raised && view.view->mainGroup.Count() == 3 && Path() == path && Modified() &&
               boxes.boxes.size() == 1 && boxes.boxes[0].text == "Unable to open file " + other;
    };
    fault_loop::Counts c =
        fault_loop::Run("loading through the view", os::Fault::Read, os::error::AccessDenied, setup, load, loaded);
    // Every run has to satisfy the check above, wherever its fault fell.
    EXPECT_EQ(c.clean, c.tried);

    auto save = [&]() { return Send(vm::Save, other) == 1; };
    auto saved = [&](const fault_loop::Outcome &o) {
        // These hold for success and failure alike: the stars stay and the path is the new one.
        // Only the modified flag and the box depend on the outcome.
        bool clean = !o.raised && view.view->mainGroup.Count() == 3 && Path() == other;
        if (o.ok)
            return clean && !Modified();
        return clean && Modified() && boxes.boxes.size() == 1 &&
               boxes.boxes[0].text == "Unable to create file " + other;
    };
    // This comes after the loads because it writes the view's three stars over the file of fifty
    // that they read.
    c = fault_loop::Run("saving through the view", os::Fault::Write, os::error::DiskFull, setup, save, saved);
    EXPECT_EQ(c.clean, c.tried);
    os::RemoveFile(other.c_str());
}

} // namespace

TEST_F(ViewFilesTest, LongWorkShowsItsProgressInTheStatusLineAndThenTheStatusAgain) {
    const std::string before = Status();
    {
        // The inner scope matters: the usual status returns when the progress object is destroyed,
        // which is checked right after it.
        StatusProgress progress(*view.view, false, 0);
        progress.Done(65536, 100000);
        EXPECT_EQ(Status(), "Reading stars: 65536 of 100000");
    }
    EXPECT_EQ(Status(), before);
    {
        // The second argument chooses the wording, true for writing as in SaveFile and false for
        // reading as in LoadFile.
        StatusProgress progress(*view.view, true, 0);
        progress.Done(3, 4);
        EXPECT_EQ(Status(), "Writing stars: 3 of 4");
    }
    {
        StatusProgress quick(*view.view, true, 60000); // work that ends before the moment passes shows nothing
        quick.Done(3, 4);
        EXPECT_EQ(Status(), before);
    }
    EXPECT_EQ(Status(), before);
}
