// The library carries a main() of its own that nothing calls; it says so if anyone does.
#include <windows.h>

int main() {
    MessageBoxA(nullptr, "Someone called our main() function!", "Fatal Error", MB_OK);
    return -1;
}
