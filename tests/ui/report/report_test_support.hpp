// Helpers for the report's tests: texts recognised by their measured size, PNGs under
// test-output/report, and an application state showing a given summary.
#pragma once

#include "fixtures/app_state_harness.hpp"
#include "fixtures/test_output.hpp"
#include "state/cache_file.hpp"
#include "ui/kit/empty_note.hpp"
#include "ui/kit/kit_test_support.hpp"


namespace vesklar::testing {

// Text nodes are private to the view layer: a tagged text is recognised by its size, against
// the same text laid out alone.
inline QSizeF sizeOf(const platform::View& alone) {
    return rectOf(platform::tagRects(alone.tag("alone"), {4000, 1000}), "alone").size();
}

inline void expectSameSize(const Rects& rects, const QString& tagName, const platform::View& alone,
                           const char* what) {
    const QSizeF want = sizeOf(alone);
    const QRectF got = rectOf(rects, tagName);
    EXPECT_NEAR(got.width(), want.width(), 0.01) << tagName.toStdString() << ": " << what;
    EXPECT_NEAR(got.height(), want.height(), 0.01) << tagName.toStdString() << ": " << what;
}

// The section's empty note reads `text`.
inline void expectNote(const platform::View& content, const char* text) {
    const Rects r = platform::tagRects(content, {880, 4000});
    ASSERT_EQ(r.count("emptyNote"), 1u) << text;
    expectSameSize(r, "emptyNote", EmptyNote{QString::fromUtf8(text)}, text);
}

inline QString reportOutput(const QString& file) {
    return testOutputPath(QStringLiteral("report/") + file);
}

// A state that shows `result` as a launch does with a cached report and no access.
class ReportStateTest : public AppStateTest {
protected:
    AppState& showing(const AnalysisResult& result, const std::string& nameStyle = "first") {
        cached = result; // a year's result too, which no cache file holds
        AppState& s = makeState();
        s.setNameStyleRaw(nameStyle);
        s.start();
        EXPECT_EQ(s.phase().kind(), AppState::Phase::Kind::report);
        EXPECT_TRUE(s.result().has_value());
        return s;
    }
};

} // namespace vesklar::testing
