/*
 * Keeps the show's authoring description and the chosen start point in function-local statics,
 * replaced and read back through plain copies and references.
 */
#include "platform/services/authoring.h"

namespace platform {

namespace {

ShowAuthoring& authoring() {
    static ShowAuthoring a;
    return a;
}

std::string& point() {
    static std::string p;
    return p;
}

} // namespace

void set_show_authoring(const ShowAuthoring& a) {
    authoring() = a;
}

const ShowAuthoring& show_authoring() {
    return authoring();
}

const std::string& start_point() {
    return point();
}

void set_start_point(const std::string& p) {
    point() = p;
}

} // namespace platform
