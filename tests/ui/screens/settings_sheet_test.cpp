// The settings sheet through real clicks: the group switch, the names picker, the cache file's
// buttons, the delete confirmation's two roads, the Full Disk Access place, the version line
// and the update check.
#include "fixtures/event_loop.hpp"
#include "fixtures/file_bytes.hpp"
#include "fixtures/gui_test_support.hpp"
#include "platform/system/preferences.hpp"
#include "platform/view/view_host_probe.hpp"
#include "screens_support.hpp"
#include "state/app_delegate.hpp"
#include "ui/screens/privacy_sheet.hpp"
#include "ui/screens/settings_sheet.hpp"
#include "vesklar_config.hpp"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>

namespace vesklar::testing {

// Fixture built on AppStateTest whose helpers read pixels and buttons from the shown settings
// sheet, so the tests can check what is drawn as well as the state behind it.
class SettingsSheetTest : public AppStateTest {
protected:
    // A report analysed from the test home's database, with its message store kept.
    AppState& analysedReport() {
        // The message database is written and marked readable before the state starts, and the
        // real loader is used, so start() has a database to analyse.
        home.writeMessages();
        readable = true;
        useRealLoader();
        AppState& s = makeState();
        s.start();
        // EXPECT rather than ASSERT: a gtest ASSERT can only return from a void function, and this
        // helper returns a reference.
        EXPECT_TRUE(waitFor([&] { return s.store() != nullptr; }));
        EXPECT_TRUE(drain());
        s.setShowStory(false);
        return s;
    }

    // The middle of the switch's track, left of the knob when on.
    static QColor trackLeft(Shown& shown) {
        // The point is 27 left of the row's right edge at its vertical centre; for a row ending at
        // x 500 that is x 473, where the on track shows the accent colour.
        const QRectF row = shown.rect("settings.groups");
        return shown.grab().pixelColor(QPointF(row.right() - 27, row.center().y()).toPoint());
    }

    // The dot of radio row `i` in the names picker.
    static QPoint radioDot(Shown& shown, int i) {
        const QRectF r = shown.rect("settings.names");
        // Three rows share the height with two 6-point gaps between them: a 72-high picker gives
        // rows 20 high, with centres at top+10, top+36 and top+62.
        const qreal rowHeight = (r.height() - 12) / 3;
        return QPointF(r.left() + 7, r.top() + i * (rowHeight + 6) + rowHeight / 2).toPoint();
    }

    static QPushButton* dialogButton(QMessageBox* box, const QString& title) {
        // Matches the exact button text; gives null when no button has that text or when the match
        // is not a QPushButton.
        for (QAbstractButton* b : box->buttons())
            if (b->text() == title)
                return qobject_cast<QPushButton*>(b);
        return nullptr;
    }
};

// The first block has no report: the switch only stores the preference. The second block has an
// analysed report, where the same click recomputes it.
TEST_F(SettingsSheetTest, GroupSwitchRecomputesTheReportAndElsewhereOnlyStores) {
    {
        AppState& s = makeState();
        s.setShowSettings(true);
        Shown shown(s);
        // Before any click the track is not the accent colour, so the switch starts off and the
        // colour check after the click shows a real redraw.
        EXPECT_FALSE(colourNear(trackLeft(shown), Palette::accent, 12));
        shown.click("settings.groups");
        EXPECT_TRUE(s.excludeGroups());
        // With no report, the phase stays at permission and the loader is never called: the switch
        // starts no analysis.
        EXPECT_EQ(s.phase().kind(), AppState::Phase::Kind::permission);
        EXPECT_EQ(loader.calls(), 0);
        EXPECT_TRUE(colourNear(trackLeft(shown), Palette::accent, 12)) << "the switch redraws on";
        shown.click("settings.groups");
        EXPECT_FALSE(s.excludeGroups());
    }

    AppState& s = analysedReport();
    // The report must have groups to begin with, or the empty list after the click would prove
    // nothing.
    ASSERT_FALSE(s.result()->topGroups.empty());
    // The cache file's bytes are kept so the check after the click can show they are unchanged.
    const QByteArray cached = readFile(home.cacheFile());
    s.setShowSettings(true);
    Shown shown(s);
    shown.click("settings.groups");
    EXPECT_TRUE(s.excludeGroups());
    EXPECT_TRUE(s.result()->topGroups.empty()) << "recomputed at once";
    EXPECT_EQ(s.phase().kind(), AppState::Phase::Kind::report);
    EXPECT_EQ(readFile(home.cacheFile()), cached) << "a recompute writes no cache";
}

TEST_F(SettingsSheetTest, NamesPickerShowsTheStoredStyleAndRelabelsAtOnce) {
    AppState& s = makeState();
    s.setShowSettings(true);
    const QColor blue(0x0A, 0x84, 0xFF);
    // Wrong case ("FULL"), an empty value and "first" all draw with row 1 selected and row 0 not,
    // so the middle row is shown for the stored "first" and for values it does not know.
    for (const char* stored : {"FULL", "", "first"}) {
        s.setNameStyleRaw(stored);
        Shown shown(s);
        const QImage img = shown.grab();
        EXPECT_FALSE(colourNear(img.pixelColor(radioDot(shown, 0)), blue, 30)) << stored;
        EXPECT_TRUE(colourNear(img.pixelColor(radioDot(shown, 1) + QPoint(4, 0)), blue, 30))
            << stored;
    }
    Shown shown(s);
    QSignalSpy announced(&s, &AppState::changed);
    // The click lands 20 points right of the dot, on the row's label, so the whole row works as
    // the target and not only the dot.
    QTest::mouseClick(&shown.host(), Qt::LeftButton, {}, radioDot(shown, 2) + QPoint(20, 0));
    EXPECT_EQ(s.nameStyleRaw(), "initials");
    EXPECT_GE(announced.count(), 1) << "every view with names redraws";
    EXPECT_TRUE(colourNear(shown.grab().pixelColor(radioDot(shown, 2) + QPoint(4, 0)), blue, 30));
}

TEST_F(SettingsSheetTest, CacheAndAccessButtonsGoThroughTheWorkspace) {
    home.writeMessages(); // the Messages folder exists
    AppState& s = makeState();
    s.start();
    // The test clock moves 31 seconds so the state reports it has waited too long; the checks
    // after the access click show that flag and the polling are left as they were.
    advance(std::chrono::seconds(31));
    ASSERT_TRUE(s.waitedTooLong());
    s.setShowSettings(true);
    Shown shown(s);

    shown.click("settings.showCache");
    ASSERT_EQ(workspace.revealed.size(), 1u);
    EXPECT_EQ(workspace.revealed[0], home.cacheFile()) << "revealed, present or not";

    shown.click("settings.fullDiskAccess");
    ASSERT_EQ(workspace.opened.size(), 1u);
    // The access button opens the Messages folder under the test home as a local file URL.
    EXPECT_EQ(workspace.opened[0], QUrl::fromLocalFile(home.qpath() + "/Library/Messages"));
    EXPECT_TRUE(s.waitedTooLong()) << "the permission wait is not touched";
    EXPECT_TRUE(s.isPolling());
}

TEST_F(SettingsSheetTest, YourDataAndThePrivacySheetNameTheRealFolder) {
    AppState& s = makeState();
    for (const QString& data : {home.dataHome(), home.qpath() + "/elsewhere/data"}) {
        // The data location follows XDG_DATA_HOME; the checks below run once for the test home's
        // own data folder and once for a folder elsewhere.
        qputenv("XDG_DATA_HOME", data.toUtf8());
        // The folder as a person reads it: with home /h and data /h/elsewhere/data this gives
        // "~/elsewhere/data/Vesklar".
        const QString folder = "~" + data.mid(home.qpath().size()) + "/Vesklar";
        SCOPED_TRACE(folder.toStdString());
        ASSERT_EQ(cacheFilePath(), data + "/Vesklar/report.json");
        // Drawn texts may be cut into runs; compare without the breaks between them.
        auto squeezed = [](QString t) { return t.remove(' ').remove('\n'); };
        // Both sheets are laid out at 520 by 760 and their drawn texts joined; spaces and line
        // breaks are then removed before comparing.
        const QString settings = squeezed(DrawnTexts::joined(SettingsSheet{s, {}}, {520, 760}));
        const QString privacy = squeezed(DrawnTexts::joined(PrivacySheet{{}}, {520, 760}));
        EXPECT_TRUE(settings.contains(squeezed("It lives in " + folder + " and never leaves")))
            << settings.toStdString();
        // Because spaces are removed, this also rules out the text "Application Support" in the
        // drawn settings.
        EXPECT_FALSE(settings.contains("ApplicationSupport"));
        EXPECT_TRUE(privacy.contains(squeezed(folder))) << privacy.toStdString();
    }
}

TEST_F(SettingsSheetTest, VersionLineAndTheUpdateCheck) {
    AppState& s = makeState();
    const QString drawn = DrawnTexts::joined(SettingsSheet{s, {}}, {520, 760});
    EXPECT_TRUE(drawn.contains("Vesklar " VESKLAR_VERSION)) << drawn.toStdString();
    // An empty version would let the check above pass on "Vesklar " alone.
    EXPECT_FALSE(QStringLiteral(VESKLAR_VERSION).isEmpty());

    s.setShowSettings(true);
    Shown shown(s);
    shown.click("settings.updates");
    // With no AppDelegate alive, the update button shows nothing.
    EXPECT_EQ(visibleMessageBox(), nullptr) << "no delegate: nothing happens";
    AppDelegate delegate;
    shown.click("settings.updates");
    QMessageBox* box = nullptr;
    // The box pointer is set inside the predicate, so it holds the dialog once the wait succeeds.
    ASSERT_TRUE(waitFor([&] { return (box = visibleMessageBox()) != nullptr; }));
    EXPECT_EQ(box->text(), delegate.updater()->checkMessage());
    // Closing the box keeps it from showing in any later test.
    box->close();
}

TEST_F(SettingsSheetTest, DeleteConfirmationCancelKeepsEverythingDeleteRemovesAndReruns) {
    // A saved cache lets the state start with a result without the loader, which is why every
    // cancel road below expects zero loader calls.
    ASSERT_TRUE(saveCache(richResult()));
    AppState& s = makeState();
    s.start();
    s.setShowSettings(true);
    Shown shown(s);
    saveScreen(RootView{s}, {1040, 760}, "settings.png");

    shown.click("settings.delete");
    shown.rects();
    QMessageBox* box = platform::ViewHostProbe(shown.host()).activeDialog();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Delete cached results?");
    EXPECT_EQ(box->informativeText(),
              "The summary file is removed and Vesklar reads your messages again.");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    {
        // The sheet with the dialog over it, as a person sees them.
        QImage img = shown.grab();
        QPainter p(&img);
        const QImage dialog = box->grab().toImage();
        // The dialog is centred across the grab and placed 40 down: a 1040-wide grab with a
        // 400-wide dialog puts it at x 320.
        p.drawImage(QPoint((img.width() - dialog.width()) / 2, 40), dialog);
        p.end();
        EXPECT_TRUE(img.save(screensOutput("settings-confirm-delete.png")));
    }
    // Return takes the default, which is Cancel; Escape and the Cancel button cancel too.
    const std::pair<const char*, std::function<void(QMessageBox*)>> answers[] = {
        {"Return", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Return); }},
        {"Escape", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); }},
        {"Cancel",
         [](QMessageBox* b) { QTest::mouseClick(dialogButton(b, "Cancel"), Qt::LeftButton); }},
    };
    // The first answer uses the dialog already opened above; each later answer opens it again with
    // the same click, rects() and activeDialog() steps.
    for (const auto& [name, answer] : answers) {
        SCOPED_TRACE(name);
        if (!box) {
            shown.click("settings.delete");
            shown.rects();
            box = platform::ViewHostProbe(shown.host()).activeDialog();
            ASSERT_NE(box, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        }
        answer(box);
        // Reset so the next pass opens a new dialog rather than using the one just answered.
        box = nullptr;
        EXPECT_TRUE(shown.waitFor(
            [&] { return platform::ViewHostProbe(shown.host()).activeDialog() == nullptr; }));
        // Each of the three cancel roads leaves the cache file, the result and the open sheet as
        // they were, and starts no analysis.
        EXPECT_TRUE(QFile::exists(home.cacheFile()));
        EXPECT_TRUE(s.result());
        EXPECT_TRUE(s.showSettings());
        EXPECT_EQ(loader.calls(), 0);
    }

    // Set as analysedReport sets it before an analysis runs, so the rerun started by the delete
    // has a readable database.
    readable = true;
    shown.click("settings.delete");
    shown.rects();
    box = platform::ViewHostProbe(shown.host()).activeDialog();
    ASSERT_NE(box, nullptr);
    QPushButton* del = dialogButton(box, "Delete and rerun");
    ASSERT_NE(del, nullptr);
    QTest::mouseClick(del, Qt::LeftButton);
    EXPECT_FALSE(s.showSettings()) << "the sheet closes";
    // The whole Vesklar folder under the data home is gone, not only the cache file.
    EXPECT_FALSE(QDir(home.dataHome() + "/Vesklar").exists());
    EXPECT_FALSE(s.result());
    EXPECT_TRUE(loader.waitForCalls(1)) << "and the analysis runs again";
    EXPECT_EQ(s.phase().kind(), AppState::Phase::Kind::analyzing);
    // Waits until both the sheet and the dialog have left the host.
    EXPECT_TRUE(shown.waitFor([&] {
        return !shown.sheetShown() && !platform::ViewHostProbe(shown.host()).activeDialog();
    }));
}

// The keyboard alone: Tab to the switch and Space stores the group preference in the file, the
// arrows choose the names, Return on Done closes the sheet.
TEST_F(SettingsSheetTest, TheKeyboardChangesThePreferencesFile) {
    AppState& s = makeState();
    s.setShowSettings(true);
    Shown shown(s);
    platform::ViewHost& host = shown.host();
    // The preferences file is read straight from disk in INI format, at the config home's Vesklar
    // folder.
    const QString file = home.configHome() + "/Vesklar/Vesklar.conf";
    auto stored = [&](const char* key) {
        // Pending preference writes finish first; otherwise a fresh QSettings on the file could
        // read an older value.
        platform::Preferences::waitForWrites();
        return QSettings(file, QSettings::IniFormat).value(key).toString();
    };
    // Tab until the view tagged `tag` has the focus, at most once round the sheet.
    auto tabTo = [&](const QString& tag) {
        // At most 12 Tab presses; returning false makes the ASSERT fail instead of tabbing forever
        // when the tag never takes focus.
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(&host, Qt::Key_Tab);
            const auto at = platform::ViewHostProbe(host).focusedRect();
            // Focus is recognised by the focused rectangle being equal to the tagged view's
            // rectangle.
            if (at && *at == shown.rect(tag))
                return true;
        }
        return false;
    };
    auto key = [&](Qt::Key k) {
        QTest::keyClick(&host, k);
        // The view is rebuilt after each key so the next focus or rectangle read sees the changed
        // sheet.
        host.rebuildNow();
    };

    ASSERT_TRUE(tabTo("settings.groups"));
    key(Qt::Key_Space);
    EXPECT_TRUE(s.excludeGroups());
    EXPECT_EQ(stored("vesklar.excludeGroups"), "true");
    key(Qt::Key_Return);
    EXPECT_TRUE(s.excludeGroups()) << "Return is for buttons, not switches";
    key(Qt::Key_Space);
    EXPECT_EQ(stored("vesklar.excludeGroups"), "false");

    ASSERT_TRUE(tabTo("settings.names"));
    // The picker must start at "first" for the arrow steps below: Down gives "initials", then Up
    // twice goes back through "first" to "full".
    ASSERT_EQ(s.nameStyleRaw(), "first");
    key(Qt::Key_Down);
    EXPECT_EQ(stored("vesklar.nameStyle"), "initials");
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    EXPECT_EQ(stored("vesklar.nameStyle"), "full");

    ASSERT_TRUE(tabTo("settings.done"));
    // Return works on the Done button, whereas on the switch it left the value alone.
    key(Qt::Key_Return);
    EXPECT_FALSE(s.showSettings());
}

// A click on Done turns the settings sheet off in the state.
TEST_F(SettingsSheetTest, DoneCloses) {
    AppState& s = makeState();
    s.setShowSettings(true);
    Shown shown(s);
    shown.click("settings.done");
    EXPECT_FALSE(s.showSettings());
}

} // namespace vesklar::testing
