// Text views: a font, tracking, line limit with ellipsis, minimum scale factor, **bold** runs.
#pragma once

#include "platform/system/text_boundary.hpp"
#include "platform/view/view.hpp"

namespace vesklar::platform {

struct TextStyle {
    QString text;
    bool markdown = false; // **bold** runs
    Font font;
    std::optional<Paint> color;
    qreal tracking = 0;
    std::optional<int> lineLimit;
    qreal minimumScaleFactor = 1;
    HAlign multilineAlignment = HAlign::leading;
    bool operator==(const TextStyle&) const = default;
};

// Text shown verbatim. Text::markdown renders text between double asterisks in bold.
// Lines wrap between words; a word breaks only where it alone is wider than the line, and a
// number (digits with their separators and signs) never does: it shrinks with the text where
// a minimum scale allows, or stands whole past the line's end. Asked for its minimum (no
// width), a text that may wrap answers its widest word, so a crowded stack leaves it that much.
// An emoji sequence the colour emoji font covers is shaped in that font alone, so it stays one
// glyph.
class Text : public View {
public:
    explicit Text(const QString& text);
    explicit Text(const char* text) : Text(platform::uiText(text)) {}
    static Text markdown(const QString& text);

    Text font(const Font& font) const;
    Text bold() const;   // the font's weight becomes bold
    Text italic() const; // the font becomes italic
    Text foreground(Paint paint) const;
    Text tracking(qreal points) const;
    Text lineLimit(std::optional<int> lines) const;
    Text minimumScaleFactor(qreal factor) const;
    Text multilineTextAlignment(HAlign alignment) const;

    const TextStyle& style() const { return *style_; }

private:
    explicit Text(std::shared_ptr<const TextStyle> style);
    std::shared_ptr<const TextStyle> style_;
};

} // namespace vesklar::platform
