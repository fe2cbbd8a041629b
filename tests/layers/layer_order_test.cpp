// The layers' order holds in the sources: no file includes a header of a layer above its own or
// of a sibling layer, the base, the model and the engine use no Qt, and the platform knows no
// Vesklar beyond the base's failure vocabulary.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Lowest first. Folders of one rank are siblings and must not use each other.
const std::vector<std::pair<std::string, int>>& layers() {
    static const std::vector<std::pair<std::string, int>> order{
        {"base", 0},          {"model", 1},          {"engine", 2},    {"platform/system", 3},
        {"platform/view", 4}, {"platform/media", 4}, {"state", 5},     {"ui/kit", 6},
        {"ui/share", 7},      {"ui/story", 7},       {"ui/report", 8}, {"ui/screens", 9},
        {"app", 10},
    };
    return order;
}

// The layer a path below src/ (or an include path) belongs to, with its rank; rank -1 when
// the path is not in any layer.
std::pair<std::string, int> layerOf(const std::string& path) {
    std::pair<std::string, int> best{"", -1};
    for (const auto& [folder, rank] : layers())
        if (path.rfind(folder + "/", 0) == 0 && folder.size() > best.first.size())
            best = {folder, rank};
    return best;
}

struct Finding {
    std::string file;
    int line;
    std::string what;
};

std::vector<Finding> scan(const fs::path& src) {
    std::vector<Finding> out;
    const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".hpp" && ext != ".h"))
            continue;
        const std::string rel = fs::relative(entry.path(), src).generic_string();
        const auto [layer, rank] = layerOf(rel);
        if (rank < 0) {
            out.push_back({rel, 0, "is in no layer"});
            continue;
        }
        std::ifstream in(entry.path());
        std::string text;
        int lineNo = 0;
        while (std::getline(in, text)) {
            ++lineNo;
            std::smatch m;
            if (!std::regex_search(text, m, include))
                continue;
            const std::string target = m[2];
            if (m[1] == "<") {
                const bool qt = target.rfind("Q", 0) == 0 || target.rfind("qt", 0) == 0;
                if (qt && (layer == "base" || layer == "model" || layer == "engine"))
                    out.push_back({rel, lineNo, "uses Qt: <" + target + ">"});
                continue;
            }
            if (target.find('/') == std::string::npos)
                continue; // the generated build settings, or a file beside this one
            const auto [used, usedRank] = layerOf(target);
            if (usedRank < 0)
                out.push_back({rel, lineNo, "includes \"" + target + "\" from no layer"});
            else if (used != layer && usedRank >= rank)
                out.push_back({rel, lineNo, layer + " includes " + used + ": \"" + target + "\""});
            else if (layer.rfind("platform/", 0) == 0 && used.rfind("platform/", 0) != 0 &&
                     used != "base")
                out.push_back({rel, lineNo, "the platform uses Vesklar: \"" + target + "\""});
        }
    }
    return out;
}

TEST(LayerOrder, NoIncludePointsUpOrSideways) {
    const fs::path src = fs::path(VESKLAR_SOURCE_DIR) / "src";
    ASSERT_TRUE(fs::is_directory(src));
    for (const Finding& f : scan(src))
        ADD_FAILURE() << f.file << ":" << f.line << ": " << f.what;
}

// The check itself: a fake tree with one of each fault is caught, a sound one is not.
TEST(LayerOrder, TheCheckCatchesEachKindOfFault) {
    // Its own name: other checkouts may run this test at the same time on the same machine.
    const fs::path root =
        fs::temp_directory_path() / ("vesklar-layer-check-" + std::to_string(::getpid()));
    fs::remove_all(root);
    auto write = [&](const std::string& rel, const std::string& text) {
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel) << text;
    };
    write("engine/a.cpp", "#include \"model/x.hpp\"\n#include <vector>\n");
    write("ui/kit/b.cpp", "#include \"state/app_state.hpp\"\n#include \"ui/kit/c.hpp\"\n");
    write("engine/up.cpp", "#include \"state/app_state.hpp\"\n");
    write("model/qt.hpp", "#include <QString>\n");
    write("ui/share/side.cpp", "  #  include \"ui/story/story_player.hpp\"\n");
    write("platform/view/v.cpp", "#include \"engine/log.hpp\"\n");
    write("platform/media/m.cpp", "#include \"base/result.hpp\"\n");
    write("base/b.hpp", "#include <QByteArray>\n#include <string>\n");
    write("elsewhere/z.cpp", "\n");
    std::map<std::string, int> faults;
    for (const Finding& f : scan(root))
        ++faults[f.file];
    fs::remove_all(root);
    EXPECT_EQ(faults, (std::map<std::string, int>{{"base/b.hpp", 1},
                                                  {"elsewhere/z.cpp", 1},
                                                  {"engine/up.cpp", 1},
                                                  {"model/qt.hpp", 1},
                                                  {"platform/view/v.cpp", 1},
                                                  {"ui/share/side.cpp", 1}}));
}

} // namespace
