// The share sheet's choices and buttons, with fake rendering, pasteboard, Desktop and clock.
#include "fixtures/fake_scheduler.hpp"
#include "fixtures/sample_results.hpp"
#include "ui/share/share_sheet_model.hpp"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace vesklar {
namespace {

using std::chrono::milliseconds;

// Fake services for the model: each call is recorded so tests can check what reached it, and the
// two flags switch the renderer and the pasteboard into failure.
struct Fakes {
    QTemporaryDir dir;
    // The Desktop path lies inside the temporary folder but is not created here, so tests that
    // save must mkpath it first, and the no-Desktop test relies on its absence.
    QString desktop = dir.filePath("Desktop");
    bool renderFails = false;
    bool pasteboardWorks = true;
    std::vector<QImage> pasted;
    struct Call {
        ShareCard card;
        NameStyle names;
        std::optional<int64_t> year;
    };
    std::vector<Call> renders;
    testing::FakeScheduler clock;

    // The four entries are the renderer, the pasteboard, the Desktop locator and the virtual clock
    // that times the notices.
    ShareSheetModel::Services services() {
        return {
            [this](ShareCard c, const AnalysisResult& r, NameStyle n) {
                renders.push_back({c, n, r.year});
                // An empty QImage stands for a failed render, which must lead to no paste, no file
                // and no notice.
                if (renderFails)
                    return QImage();
                // 1080 x 1920 is the size the copy test expects on the pasted image.
                QImage image(1080, 1920, QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::white);
                return image;
            },
            [this](const QImage& image) {
                if (pasteboardWorks)
                    pasted.push_back(image);
                // Returning false without storing leaves pasted empty, as a pasteboard that
                // refused the image.
                return pasteboardWorks;
            },
            [this] { return desktop; },
            clock,
        };
    }
    // Sorted by name so the saving test can compare against a fixed list; only files are listed.
    QStringList desktopFiles() const { return QDir(desktop).entryList(QDir::Files, QDir::Name); }
};

TEST(ShareSheetModel, OpeningNameStyleFollowsOnlyAnExactInitials) {
    struct Case {
        const char* stored;
        NameStyle expected;
    };
    // Only the exact lowercase "initials" selects initials: other casing, a leading space, an
    // empty string, a control byte and "full" all fall back to first names.
    for (const Case& c : {Case{"initials", NameStyle::initials}, Case{"full", NameStyle::first},
                          Case{"first", NameStyle::first}, Case{"Initials", NameStyle::first},
                          Case{" initials", NameStyle::first}, Case{"", NameStyle::first},
                          Case{"garbage\x01", NameStyle::first}}) {
        Fakes f;
        ShareSheetModel model(ShareCard::streak, f.services());
        // Before a stored preference is applied, the style starts as first names.
        EXPECT_EQ(model.names(), NameStyle::first) << "before it is shown";
        model.applyDefaultNameStyle(c.stored);
        EXPECT_EQ(model.names(), c.expected) << c.stored;
        // Applying the stored style must not change the chosen card or raise a notice.
        EXPECT_EQ(model.selected(), ShareCard::streak);
        EXPECT_EQ(model.toast(), std::nullopt);
    }
}

TEST(ShareSheetModel, SelectionAndNamesReachTheRenderer) {
    Fakes f;
    ShareSheetModel model(ShareCard::topPeople, f.services());
    int changes = 0;
    model.setOnChange([&] { ++changes; });
    model.selectCard(ShareCard::laugh);
    model.setNames(NameStyle::initials);
    // Choosing the card already chosen fires no change, so the count stays at 2 rather than 3.
    model.selectCard(ShareCard::laugh); // no change, no redraw
    EXPECT_EQ(changes, 2);
    model.copyImage(testing::yearResult());
    ASSERT_EQ(f.renders.size(), 1u);
    EXPECT_EQ(f.renders[0].card, ShareCard::laugh);
    EXPECT_EQ(f.renders[0].names, NameStyle::initials);
    ASSERT_EQ(f.pasted.size(), 1u);
    EXPECT_EQ(f.pasted[0].size(), QSize(1080, 1920));
    EXPECT_EQ(model.toast(), "Copied to clipboard");
    // The copy's notice is the third change.
    EXPECT_EQ(changes, 3);
}

TEST(ShareSheetModel, SavingNumbersFilesAndReportsTheName) {
    Fakes f;
    ASSERT_TRUE(QDir().mkpath(f.desktop));
    ShareSheetModel model(ShareCard::topPeople, f.services());
    model.saveToDesktop(testing::yearResult());
    EXPECT_EQ(model.toast(), "Saved Vesklar Top people 2024.png");
    model.saveToDesktop(testing::yearResult());
    // A second save of the same card and year gets " 2" before the extension instead of
    // overwriting the first file.
    EXPECT_EQ(model.toast(), "Saved Vesklar Top people 2024 2.png");
    model.selectCard(ShareCard::peakHour);
    // A result without a year is named "all-time" in place of the year.
    model.saveToDesktop(testing::emptyResult());
    EXPECT_EQ(model.toast(), "Saved Vesklar Peak hour all-time.png");
    EXPECT_EQ(f.desktopFiles(),
              (QStringList{"Vesklar Peak hour all-time.png", "Vesklar Top people 2024 2.png",
                           "Vesklar Top people 2024.png"}));
    // Each notice scheduled its own removal after 2.5 s.
    EXPECT_EQ(f.clock.pending(), 3u);
    // No virtual time passed between the three saves, so all three timers fire at 2500 ms; only
    // the timer whose text is still shown clears it.
    f.clock.advance(milliseconds(2499));
    EXPECT_EQ(model.toast(), "Saved Vesklar Peak hour all-time.png");
    f.clock.advance(milliseconds(1));
    EXPECT_EQ(model.toast(), std::nullopt);
    EXPECT_EQ(f.clock.pending(), 0u);
}

TEST(ShareSheetModel, NoDesktopMeansCouldNotSaveAndNothingWritten) {
    // Both a missing folder and an empty location end in "Couldn't save".
    for (bool noLocation : {false, true}) {
        Fakes f; // the Desktop folder is not created
        if (noLocation)
            f.desktop.clear();
        ShareSheetModel model(ShareCard::emoji, f.services());
        model.saveToDesktop(testing::yearResult());
        EXPECT_EQ(model.toast(), "Couldn't save");
        // The temporary folder stays empty, so the Desktop folder itself was not created either.
        EXPECT_TRUE(QDir(f.dir.path()).isEmpty());
    }
}

TEST(ShareSheetModel, NothingHappensWithoutResultOrImage) {
    Fakes f;
    ASSERT_TRUE(QDir().mkpath(f.desktop));
    ShareSheetModel model(ShareCard::sentCount, f.services());
    model.copyImage(std::nullopt);
    model.saveToDesktop(std::nullopt);
    EXPECT_TRUE(f.renders.empty());

    // From here the renderer returns an empty image: no paste, no file, no notice and no pending
    // timer.
    f.renderFails = true;
    model.copyImage(testing::yearResult());
    model.saveToDesktop(testing::yearResult());
    EXPECT_TRUE(f.pasted.empty());
    EXPECT_TRUE(f.desktopFiles().isEmpty());
    EXPECT_EQ(model.toast(), std::nullopt);
    EXPECT_EQ(f.clock.pending(), 0u);

    // A pasteboard that took nothing is not reported as a copy.
    f.renderFails = false;
    f.pasteboardWorks = false;
    model.copyImage(testing::yearResult());
    EXPECT_EQ(model.toast(), std::nullopt);
}

TEST(ShareSheetModel, CopyThenSaveKeepsTheNewerNotice) {
    Fakes f;
    ASSERT_TRUE(QDir().mkpath(f.desktop));
    ShareSheetModel model(ShareCard::topPeople, f.services());
    model.copyImage(testing::yearResult());
    f.clock.advance(milliseconds(1000));
    model.saveToDesktop(testing::yearResult());
    // At 2500 ms the copy's timer fires, but the shown text is now the save's, so it stays until
    // the save's own timer fires at 3500 ms.
    f.clock.advance(milliseconds(1500)); // the copy's timer
    EXPECT_EQ(model.toast(), "Saved Vesklar Top people 2024.png");
    f.clock.advance(milliseconds(1000));
    EXPECT_EQ(model.toast(), std::nullopt);
}

} // namespace
} // namespace vesklar
