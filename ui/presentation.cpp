/*
 * Hands out the single program-wide context, built on the first call.
 */
#include "ui/presentation.h"

Presentation& presentation() {
    static Presentation context;
    return context;
}
