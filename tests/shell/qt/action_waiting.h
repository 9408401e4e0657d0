#pragma once
// The action sweep's cases that fail for a fault mended elsewhere, each with why. A waiting
// case is run and its failure told as waiting (PELMO_SWEEP_TRACE), or not run at all where
// the fault ends the program; one that no longer fails fails the sweep until it is taken off
// this list.
#include <cstring>
#include <string>

#include "action_sweep.h"

namespace pelmo::test {

struct Waiting {
    RouteKind kind;
    const char* action;   // the action's table name, or its start followed by '*'
    const char* columns;  // the table's columns it waits in; 'D' while a dialog is open
    bool ends;            // the fault ends the program: not run
    const char* why;
};

inline const std::vector<Waiting>& WaitingList() {
    static const std::vector<Waiting> list = {};
    return list;
}

inline std::string RouteKindName(RouteKind kind) {
    switch (kind) {
        case RouteKind::kMenu:
            return "menu";
        case RouteKind::kShortcut:
            return "key";
        case RouteKind::kToolbar:
            return "button";
        case RouteKind::kPopup:
            return "popup";
        case RouteKind::kForced:
            return "forced";
        case RouteKind::kWindowMenu:
            return "window";
        case RouteKind::kCloseBox:
            return "close box";
        case RouteKind::kCommand:
            return "command";
    }
    return "?";
}

inline const Waiting* WaitingFor(const Route& route, char column) {
    const std::string name = TableName(route);
    for (const Waiting& w : WaitingList()) {
        const std::size_t n = std::strlen(w.action);
        const bool named = w.action[n - 1] == '*' ? name.compare(0, n - 1, w.action, n - 1) == 0 : name == w.action;
        if (w.kind == route.kind && named && std::strchr(w.columns, column)) return &w;
    }
    return nullptr;
}

}  // namespace pelmo::test
