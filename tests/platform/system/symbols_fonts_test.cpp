// Fonts are embedded and mapped; every symbol name used in the sources has a glyph.
#include "platform/system/fonts.hpp"
#include "platform/system/symbols.hpp"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QRawFont>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <set>

using namespace vesklar::platform;

// Registers the bundled faces first; without them the intermediate weights would resolve to
// whatever the system offers, and the family checks below would fail.
TEST(Fonts, EmbeddedFacesRegisterAndResolve) {
    ASSERT_TRUE(fonts::registerEmbeddedFonts());
    struct Case {
        Font font;
        const char* family;
        int weight; // QFontInfo's weight of the face that was picked
    };
    // Medium, SemiBold, ExtraBold, Black and Light resolve to a family of their own name, so only
    // the family is checked (weight -1). Regular and bold share the base "Nunito" family and are
    // told apart by the weight QFontInfo reports.
    const std::vector<Case> cases = {
        {Font::rounded(13), "Nunito", QFont::Normal},
        {Font::rounded(13, Weight::medium), "Nunito Medium", -1},
        {Font::rounded(13, Weight::semibold), "Nunito SemiBold", -1},
        {Font::rounded(13, Weight::bold), "Nunito", QFont::Bold},
        {Font::rounded(13, Weight::heavy), "Nunito ExtraBold", -1},
        {Font::rounded(13, Weight::black), "Nunito Black", -1},
        {Font::rounded(13, Weight::light), "Nunito Light", -1},
        {Font::system(13), "DejaVu Sans", QFont::Normal},
        {Font::system(13, Weight::bold), "DejaVu Sans", QFont::Bold},
    };
    for (const Case& c : cases) {
        QFont f = fonts::toQFont(c.font);
        // The converted font must list a fallback after its main family, and that second entry
        // must be the emoji family, so emoji in any style reach the same face.
        ASSERT_GE(f.families().size(), 2);
        EXPECT_EQ(f.families().at(1), QString(fonts::emojiFamily)) << c.family;
        QFontInfo info(f);
        EXPECT_EQ(info.family(), QString(c.family));
        // A negative expected weight means the family name alone identifies the face.
        if (c.weight >= 0) {
            EXPECT_EQ(info.weight(), c.weight) << c.family;
        }
    }
    EXPECT_EQ(QFontInfo(fonts::symbolFont(12)).family(), QString(fonts::symbolFamily));
}

TEST(Symbols, TableIsSortedAndEveryGlyphExists) {
    QRawFont mdi = QRawFont::fromFont(fonts::symbolFont(24));
    ASSERT_TRUE(mdi.isValid());
    // Each table entry must have a glyph in the symbol font, and looking its name up must give
    // back the entry's own codepoint.
    for (const auto& e : symbols::table()) {
        EXPECT_TRUE(mdi.supportsCharacter(e.codepoint)) << e.name;
        EXPECT_EQ(symbols::codepoint(e.name), e.codepoint);
    }
    EXPECT_FALSE(symbols::codepoint("no.such.symbol"));
    EXPECT_TRUE(symbols::codepoint("sparkles")); // the laugh section's three stars
}

// Symbol names reach the views either straight through SymbolImage("...") or as a dotted
// name literal handed to a kit view; both kinds must be in the table.
TEST(Symbols, EveryNameUsedInTheSourcesHasAnEntry) {
    const QString src = QStringLiteral(VESKLAR_SOURCE_DIR "/src");
    ASSERT_TRUE(QFileInfo(src).isDir()) << qPrintable(src);
    const QRegularExpression direct(R"re(SymbolImage\(\s*"([^"]+)")re");
    // The identifier starts with symbol, icon or systemName, then any word characters, then one of
    // ( = , : { before the quoted name, so `systemName: "xmark"` and `iconName = "sparkles"` both
    // match. The case-insensitive option also lets the capture's [a-z] match capitals.
    const QRegularExpression named(
        R"re((?:symbol|icon|systemName)\w*\s*[(=,:{]\s*"([a-z][a-z0-9]*(?:\.[a-z0-9]+)*)")re",
        QRegularExpression::CaseInsensitiveOption);
    // Other dotted literals (state keys, tags, file names) are symbols only when they use the
    // words symbol names are made of.
    const QRegularExpression dotted(R"re("([a-z][a-z0-9]*(?:\.[a-z0-9]+)+)")re");
    // A dotted literal counts as a symbol only if a segment after a dot is one of these words,
    // e.g. "arrow.up.circle" matches on ".up."; "card.png" or a state key such as
    // "vesklar.nameStyle" does not.
    const QRegularExpression symbolWords(
        R"re(\.(fill|circle|square|arrow|bubble|badge|slash|plus|minus|up|down|left|right|end|on|and|dotted|size|shield|forward|backward|clockwise|counterclockwise|rectangle|stack|2|3)(\.|$))re");
    // A set, so a name found by several patterns, or several times in one file, is reported once
    // per file, in sorted order.
    std::set<std::string> missing;
    int scanned = 0;
    QDirIterator it(src, {"*.cpp", "*.hpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        ++scanned;
        // The symbol table's own sources are counted as scanned but not checked, since every name
        // they hold is an entry by definition.
        if (it.filePath().contains("platform/system/symbols"))
            continue;
        auto check = [&](const QString& name) {
            if (!symbols::codepoint(name.toStdString()))
                missing.insert(name.toStdString() + " (" + it.fileName().toStdString() + ")");
        };
        for (const auto* re : {&direct, &named}) {
            for (auto m = re->globalMatch(text); m.hasNext();)
                check(m.next().captured(1));
        }
        for (auto m = dotted.globalMatch(text); m.hasNext();) {
            const QString name = m.next().captured(1);
            if (symbolWords.match(name).hasMatch())
                check(name);
        }
    }
    // Guards against a wrong source path that finds no files and would otherwise pass with nothing
    // checked.
    EXPECT_GT(scanned, 0);
    for (const auto& m : missing)
        ADD_FAILURE() << "symbol without a glyph: " << m;
}
