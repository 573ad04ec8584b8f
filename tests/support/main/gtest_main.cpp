// Entry of every GoogleTest executable: the environment the tests expect, unless the caller set
// it already (offscreen Qt, SDL's dummy audio driver, message boxes as stderr lines).
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    ::setenv("VELORA_HEADLESS_DIALOGS", "1", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
