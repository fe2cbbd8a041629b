// Vesklar's entry point.
#include "app/process_exit.hpp"
#include "app/vesklar_app.hpp"
#include "ui/story/story_video_export.hpp"

#include <memory>

int main(int argc, char** argv) {
    vesklar::VesklarApp app(argc, argv,
                            [] { return std::make_shared<vesklar::StoryVideoExport>(); });
    app.showMainWindow();
    // Closing the window ends the loop with 0. A running analysis is abandoned, not waited
    // for; a running export is stopped by exec() itself, and one from "-exportStory" ends the
    // process there with 1.
    vesklar::endProcess(app.exec());
}
