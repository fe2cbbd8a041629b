// The share sheet on screen: layout, the live preview, clicks through a view host.
#include "fixtures/fake_scheduler.hpp"
#include "fixtures/sample_results.hpp"
#include "fixtures/test_output.hpp"
#include "platform/view/view_host.hpp"
#include "platform/view/view_host_probe.hpp"
#include "ui/kit/buttons.hpp"
#include "ui/kit/row_or_column.hpp"
#include "ui/share/share_card_view.hpp"
#include "ui/share/share_sheet.hpp"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace vesklar {
namespace {

using platform::tagRects;
using std::chrono::milliseconds;

// A private Desktop for one test, and fakes for the pasteboard and the notice timer.
class ShareSheetTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }

    ShareSheetModel::Services fakeServices() {
        return {renderShareCard,
                [this](const QImage& image) {
                    pasted.push_back(image);
                    return true;
                },
                [this] { return home.filePath("Desktop"); }, clock};
    }

    ShareSheet sheet(ShareCard card, const std::optional<AnalysisResult>& result,
                     const std::string& nameStyle = "first") {
        return ShareSheet{card, result, nameStyle, [this] { ++dismissed; },
                          [this] { return fakeServices(); }};
    }

    QTemporaryDir home;
    std::vector<QImage> pasted;
    testing::FakeScheduler clock;
    int dismissed = 0;
};

TEST_F(ShareSheetTest, LayoutAndPreviewSize) {
    const AnalysisResult rich = testing::yearResult();
    const auto rects = tagRects(sheet(ShareCard::topPeople, rich), {648, 620});
    EXPECT_DOUBLE_EQ(rects.at("controls").width(), 280);
    const QRectF preview = rects.at("preview");
    EXPECT_EQ(preview.size(), QSizeF(324, 576));
    EXPECT_DOUBLE_EQ(preview.left(), 280 + 22);
    EXPECT_DOUBLE_EQ(preview.top(), 22);
    // The card inside is laid out whole and shown at 0.6.
    const QRectF card = rects.at("card");
    EXPECT_NEAR(card.left(), preview.left(), 1e-9);
    EXPECT_NEAR(card.top(), preview.top(), 1e-9);
    EXPECT_NEAR(card.width(), 324, 1e-9);
    EXPECT_NEAR(card.height(), 576, 1e-9);

    const QImage image = platform::renderImage(sheet(ShareCard::peakHour, rich), {648, 620}, 2);
    EXPECT_TRUE(image.save(testing::testPicturePath("share", "sheet-peakHour")));
}

// The export buttons never wrap their labels: in the 236 points of the controls column they
// stack at its full width, Copy image first; where there is room they stand side by side.
TEST_F(ShareSheetTest, ExportButtonsKeepTheirLabelsOnOneLine) {
    using namespace platform;
    const View copy = View(PrimaryButton{"Copy image", "doc.on.doc", {}, true}).tag("copy");
    const View save =
        View(SoftButton{"Save to Desktop", "square.and.arrow.down", {}, true}).tag("save");
    const QSizeF copyIdeal = tagRects(copy.fixedSize(), {1000, 200}).at("copy").size();
    const QSizeF saveIdeal = tagRects(save.fixedSize(), {1000, 200}).at("save").size();
    ASSERT_GT(copyIdeal.width() + 8 + saveIdeal.width(), 236) << "too wide side by side";

    const auto rects = tagRects(sheet(ShareCard::topPeople, testing::yearResult()), {648, 620});
    const QRectF c = rects.at("copy");
    const QRectF v = rects.at("save");
    EXPECT_DOUBLE_EQ(c.height(), copyIdeal.height()) << "one line";
    EXPECT_DOUBLE_EQ(v.height(), saveIdeal.height()) << "one line";
    EXPECT_DOUBLE_EQ(c.left(), 22);
    EXPECT_DOUBLE_EQ(v.left(), 22);
    EXPECT_DOUBLE_EQ(c.width(), 236);
    EXPECT_DOUBLE_EQ(v.width(), 236);
    EXPECT_DOUBLE_EQ(v.top(), c.bottom() + 8);
    EXPECT_LT(v.bottom(), rects.at("done").top());

    const auto wide = tagRects(
        RowOrColumn(8, {copy, save}).frame(400, std::nullopt, Alignment::leading()), {400, 200});
    EXPECT_EQ(wide.at("copy").size(), copyIdeal);
    EXPECT_EQ(wide.at("save").size(), saveIdeal);
    EXPECT_DOUBLE_EQ(wide.at("save").left(), wide.at("copy").right() + 8);
    EXPECT_DOUBLE_EQ(wide.at("save").center().y(), wide.at("copy").center().y());
}

// The notice takes its line from the space above the buttons: while it comes and goes the
// buttons, the sheet and the window stay as they are, also for the longest name a card can be
// saved under. Presented as the window presents it, at the window's default size and at its
// smallest, where the window grows to the sheet's height; the buttons stack in both.
TEST_F(ShareSheetTest, TheNoticeComesAndGoesWithoutMovingTheButtons) {
    AnalysisResult allTime = testing::yearResult();
    allTime.year.reset();
    const QString longest = QStringLiteral("Vesklar Longest streak all-time");
    ASSERT_TRUE(QDir(home.path()).mkpath("Desktop"));
    for (const QSize window : {QSize(1040, 760), QSize(860, 620)}) {
        const QString size = QStringLiteral("%1x%2").arg(window.width()).arg(window.height());
        SCOPED_TRACE(size.toStdString());
        QFile taken(home.filePath("Desktop/" + longest + ".png"));
        ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
        taken.close();
        platform::ViewHost host([&] {
            return platform::Color(Qt::white).sheet(true,
                                                    [&](std::function<void()>) {
                                                        return platform::View(
                                                            sheet(ShareCard::streak, allTime));
                                                    },
                                                    {});
        });
        host.setMinimumFromContent(QSize(860, 620));
        host.resize(window);
        host.show();
        // A grown minimum reaches the window through the event loop, as in the main window.
        auto settle = [&] {
            host.rebuildNow();
            QCoreApplication::processEvents();
            host.rebuildNow();
        };
        auto click = [&](const QRectF& r) {
            QTest::mouseClick(&host, Qt::LeftButton, {}, r.center().toPoint());
            settle();
        };
        auto place = [&] {
            const auto r = host.tagRects();
            return std::vector<QRectF>{r.at("copy"), r.at("save"), r.at("done"), r.at("controls")};
        };
        auto picture = [&](const char* state) {
            EXPECT_TRUE(host.grab().toImage().save(
                testing::testPicturePath("share", "notice-" + size + "-" + state)));
        };
        settle();
        const QSize hostSize = host.size();
        const std::vector<QRectF> before = place();
        EXPECT_DOUBLE_EQ(before[0].width(), 236) << "stacked at the column's width";
        EXPECT_DOUBLE_EQ(before[1].top(), before[0].bottom() + 8) << "stacked";
        EXPECT_GE(before[3].top(), 0) << "the whole column is on screen";
        EXPECT_LE(before[3].bottom(), hostSize.height()) << "the whole column is on screen";
        picture("before");

        // The notice sits on one line between the names picker and the copy button.
        std::optional<qreal> lineHeight;
        auto expectInPlace = [&](const char* state) {
            SCOPED_TRACE(state);
            const auto during = host.tagRects();
            ASSERT_TRUE(during.count("toast"));
            EXPECT_EQ(place(), before);
            EXPECT_EQ(host.size(), hostSize);
            const QRectF toast = during.at("toast");
            EXPECT_LE(toast.bottom(), before[0].top());
            EXPECT_GE(toast.top(), during.at("names").bottom());
            EXPECT_DOUBLE_EQ(toast.left(), before[0].left());
            EXPECT_LE(toast.width(), before[0].width());
            if (lineHeight) {
                EXPECT_LE(toast.height(), *lineHeight) << "one line";
            }
            lineHeight = toast.height();
            picture(state);
        };
        click(before[0]);
        expectInPlace("copied");
        clock.advance(milliseconds(1000));
        click(before[1]);
        EXPECT_TRUE(QFileInfo::exists(home.filePath("Desktop/" + longest + " 2.png")));
        expectInPlace("saved");

        clock.advance(milliseconds(2500));
        settle();
        EXPECT_FALSE(host.tagRects().count("toast"));
        EXPECT_EQ(place(), before);
        EXPECT_EQ(host.size(), hostSize);
        picture("after");
        for (const QString& f : QDir(home.filePath("Desktop")).entryList(QDir::Files))
            QFile::remove(home.filePath("Desktop/" + f));
    }
}

TEST_F(ShareSheetTest, PreviewShowsWhatIsExported) {
    const AnalysisResult rich = testing::yearResult();
    const QImage sheetImage =
        platform::renderImage(sheet(ShareCard::sentCount, rich), {648, 620}, 1);
    // The preview region at 1x, against the export scaled down to the same 324 x 576.
    const QImage shown = sheetImage.copy(302, 22, 324, 576).convertToFormat(QImage::Format_RGB32);
    const QImage exported = renderShareCard(ShareCard::sentCount, rich, NameStyle::first)
                                .scaled(324, 576, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_RGB32);
    double diff = 0;
    int far = 0;
    for (int y = 20; y < 556; ++y) // away from the rounded, outlined corners
        for (int x = 0; x < 324; ++x) {
            const QRgb a = shown.pixel(x, y), b = exported.pixel(x, y);
            const int d = std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                          std::abs(qBlue(a) - qBlue(b));
            diff += d;
            far += d > 120 ? 1 : 0;
        }
    // Only edge pixels of glyphs differ between drawing at 0.6 and scaling the export down.
    EXPECT_LT(diff / (536.0 * 324), 4.0);
    EXPECT_LT(far, 536 * 324 / 100);
    shown.save(testing::testPicturePath("share", "preview-shown"));
    exported.save(testing::testPicturePath("share", "preview-exported"));
}

TEST_F(ShareSheetTest, NoResultNoPreview) {
    const auto rects = tagRects(sheet(ShareCard::emoji, std::nullopt), {648, 620});
    EXPECT_FALSE(rects.count("preview"));
    EXPECT_TRUE(rects.count("copy"));
}

TEST_F(ShareSheetTest, ClicksSelectCopySaveAndDismiss) {
    const AnalysisResult rich = testing::yearResult();
    ASSERT_TRUE(QDir(home.path()).mkdir("Desktop"));
    platform::ViewHost host(
        [&] { return platform::View(sheet(ShareCard::topPeople, rich, "initials")); });
    host.resize(648, 620);
    host.show();
    host.rebuildNow();
    auto click = [&](const QString& tag) {
        const auto rects = host.tagRects();
        ASSERT_TRUE(rects.count(tag)) << tag.toStdString();
        QTest::mouseClick(&host, Qt::LeftButton, {}, rects.at(tag).center().toPoint());
        host.rebuildNow();
    };

    click("list.laugh");
    click("copy");
    ASSERT_EQ(pasted.size(), 1u);
    EXPECT_EQ(pasted[0].size(), QSize(1080, 1920));
    // The copied picture is the laugh card with initials, the preference read at opening.
    EXPECT_EQ(pasted[0], renderShareCard(ShareCard::laugh, rich, NameStyle::initials));
    EXPECT_TRUE(host.tagRects().count("toast"));

    clock.advance(milliseconds(1000));
    click("save");
    EXPECT_TRUE(QFileInfo::exists(home.filePath("Desktop/Vesklar How I laugh 2024.png")));
    clock.advance(milliseconds(1500)); // the copy's timer leaves the save's notice
    host.rebuildNow();
    EXPECT_TRUE(host.tagRects().count("toast"));
    clock.advance(milliseconds(1000));
    host.rebuildNow();
    EXPECT_FALSE(host.tagRects().count("toast"));

    EXPECT_EQ(dismissed, 0);
    const QImage grab = host.grab().toImage();
    EXPECT_TRUE(grab.save(testing::testPicturePath("share", "sheet-host")));
    click("done");
    EXPECT_EQ(dismissed, 1);
}

// The keyboard alone: Tab to a card and Space chooses it, Tab to the save button and Return saves
// the card to the Desktop.
TEST_F(ShareSheetTest, TheKeyboardChoosesAndSavesACard) {
    const AnalysisResult rich = testing::yearResult();
    ASSERT_TRUE(QDir(home.path()).mkdir("Desktop"));
    platform::ViewHost host([&] { return platform::View(sheet(ShareCard::topPeople, rich)); });
    host.resize(648, 620);
    host.show();
    host.rebuildNow();
    auto tabTo = [&](const QString& tag) {
        for (int i = 0; i < 16; ++i) {
            QTest::keyClick(&host, Qt::Key_Tab);
            host.rebuildNow();
            const auto at = platform::ViewHostProbe(host).focusedRect();
            if (at && *at == host.tagRects().at(tag))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(tabTo("list.laugh"));
    QTest::keyClick(&host, Qt::Key_Space);
    host.rebuildNow();
    ASSERT_TRUE(tabTo("save"));
    QTest::keyClick(&host, Qt::Key_Return);
    EXPECT_TRUE(QFileInfo::exists(home.filePath("Desktop/Vesklar How I laugh 2024.png")));
    EXPECT_TRUE(host.grab().toImage().save(testing::testPicturePath("share", "sheet-keyboard")));
}

TEST_F(ShareSheetTest, ANoticeTimerAfterClosingChangesNothing) {
    const AnalysisResult rich = testing::yearResult();
    bool shown = true;
    platform::ViewHost host(
        [&] { return shown ? platform::View(sheet(ShareCard::streak, rich)) : platform::View(); });
    host.resize(648, 620);
    host.show();
    host.rebuildNow();
    QTest::mouseClick(&host, Qt::LeftButton, {}, host.tagRects().at("copy").center().toPoint());
    ASSERT_EQ(clock.pending(), 1u);
    shown = false; // the sheet closes: its state and its timer go with it
    host.rebuildNow();
    EXPECT_EQ(clock.pending(), 0u);
    // Opened again, it starts afresh: no notice, though the old one's timer has not fired.
    shown = true;
    host.rebuildNow();
    EXPECT_FALSE(host.tagRects().count("toast"));
    // The new sheet still works.
    clock.advance(milliseconds(3000));
    QTest::mouseClick(&host, Qt::LeftButton, {}, host.tagRects().at("copy").center().toPoint());
    host.rebuildNow();
    EXPECT_TRUE(host.tagRects().count("toast"));
}

TEST_F(ShareSheetTest, RealPasteboardAndDesktop) {
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    const AnalysisResult rich = testing::yearResult();
    platform::ViewHost host([&] {
        return platform::View(ShareSheet{ShareCard::topPeople, rich, "first", [] {}});
    });
    host.resize(648, 620);
    host.show();
    host.rebuildNow();
    auto click = [&](const QString& tag) {
        QTest::mouseClick(&host, Qt::LeftButton, {}, host.tagRects().at(tag).center().toPoint());
        host.rebuildNow();
    };

    click("copy");
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(1080, 1920));

    // No Desktop folder yet: it is made, and the cards go there.
    ASSERT_FALSE(QFileInfo::exists(home.filePath("Desktop")));
    click("save");
    click("save");
    EXPECT_EQ(QImage(home.filePath("Desktop/Vesklar Top people 2024.png")).size(),
              QSize(1080, 1920));
    EXPECT_TRUE(QFileInfo::exists(home.filePath("Desktop/Vesklar Top people 2024 2.png")));
    qputenv("HOME", oldHome);
}

} // namespace
} // namespace vesklar
