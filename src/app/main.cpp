/*
 * Hands the arguments to runApplication() and returns its result as exit code.
 */
#include "app/app_main.h"

int main(int argc, char** argv) {
    return app::runApplication(argc, argv);
}
