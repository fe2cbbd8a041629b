// Vesklar's entry point.
#include "app/vesklar_app.hpp"

#include <cstdio>

int main(int argc, char** argv) {
    vesklar::VesklarApp app(argc, argv);
    if (!app.storyExportQueued()) {
        std::fputs("vesklar: the window is not part of this build yet\n", stderr);
        return 2;
    }
    return app.exec();
}
