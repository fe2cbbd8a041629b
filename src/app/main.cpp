// Vesklar's entry point.
#include <cstdio>

int main() {
    std::fputs("vesklar: the window is not part of this build yet\n", stderr);
    return 2;
}
