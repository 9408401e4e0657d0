/*
 * Turns a list of window records into the bytes of a workspace file and back. The writer and the
 * parser walk the fields in the same order, with paired helpers for placements and axes, and no
 * field is labelled in the file, so a change on one side needs the same change on the other. The
 * parser also accepts two older layouts and checks counts and element numbers as it reads. A fault
 * among the records is thrown from where it is found and becomes a result and an error number at
 * the end of the parse.
 */
#include "map/workspace_file.h"

#include <algorithm>
#include <cmath>

#include "map/binary_fields.h"

namespace pelmo {

namespace {

// Used for both writing and reading captions and axis titles; if the two widths differed, the
// fields after a text would be read from the wrong place.
constexpr std::size_t kTextField = 40;

void PutPlacement(FieldWriter& w, const WorkspacePlacement& p) {
    w.Long(p.state);
    for (float v : {p.left, p.top, p.height, p.width}) w.Single(v);
}

void PutAxis(FieldWriter& w, const AxisSettings& a) {
    w.Text(a.title, kTextField);
    w.Double(a.min);
    w.Double(a.max);
    w.Double(a.interval);
    w.Integer(a.automatic);
}

// Before version 4 no state is stored, so it stays 0 (normal) and Usable() judges such a placement
// by its numbers alone.
WorkspacePlacement GetPlacement(FieldReader& r, int32_t version) {
    WorkspacePlacement p;
    if (version >= 4) p.state = r.Long();
    p.left = r.Single();
    p.top = r.Single();
    p.height = r.Single();
    p.width = r.Single();
    return p;
}

AxisSettings GetAxis(FieldReader& r) {
    AxisSettings a;
    a.title = FieldText(r.Text(kTextField));
    a.min = r.Double();
    a.max = r.Double();
    a.interval = r.Double();
    a.automatic = r.Integer();
    return a;
}

bool IsSeries(int32_t graphKind) {
    return graphKind == 3 || graphKind == 4;
}

struct OutOfRange {
    int32_t error;
};

}  // namespace

bool WorkspacePlacement::Usable() const {
    constexpr float kFar = 1e7f;  // twips: some 10 km of screen
    // The isfinite test is needed for NaN: comparing it with the limit gives false, so a NaN left
    // or top would otherwise pass.
    for (float v : {left, top, height, width})
        if (!std::isfinite(v) || std::fabs(v) >= kFar) return false;
    return state == 0 && width > 0 && height > 0;
}

std::string WorkspaceFileBytes(const Workspace& ws) {
    FieldWriter w;
    w.Long(kMapFileSignature);
    w.Long(4);
    for (const WorkspaceRecord& rec : ws.records) {
        w.Long(rec.kind);
        if (rec.kind == WorkspaceRecord::Graph) {
            w.Long(rec.graphKind);
            if (IsSeries(rec.graphKind)) {
                w.Long(rec.parameter);
                w.Long(int32_t(rec.items.size()));
                for (int32_t item : rec.items) w.Long(item);
            } else if (rec.graphKind == 7 || rec.graphKind == 8) {
                w.Long(rec.item);
            }
        } else if (rec.kind == WorkspaceRecord::Table) {
            w.Long(rec.tableType);
            w.Long(rec.setting);
        }
        PutPlacement(w, rec.placement);
        if (rec.kind == WorkspaceRecord::Graph && IsSeries(rec.graphKind)) {
            w.Text(rec.caption, kTextField);
            PutAxis(w, rec.xAxis);
            PutAxis(w, rec.yAxis);
        }
    }
    // Stands where the next record's kind would, which tells the parser that the records are over.
    w.Long(kMapFileSignature);
    return w.Bytes();
}

WorkspaceRead ParseWorkspaceFile(std::string_view bytes, int32_t nodeCount, int32_t linkCount, Workspace& ws,
                                 int32_t& errorNumber) {
    errorNumber = 0;
    // Emptied before anything is checked, so the caller's earlier records are gone even when the
    // result is NotWorkspace.
    ws = Workspace();
    FieldReader r(bytes);
    int32_t version = 0;
    try {
        if (r.Long() != kMapFileSignature) return WorkspaceRead::NotWorkspace;
        version = r.Long();
    } catch (const TruncatedFile&) {
        return WorkspaceRead::NotWorkspace;
    }
    if (version < 2 || version > 4) return WorkspaceRead::NotWorkspace;
    ws.version = version;
    auto checkNumber = [](int32_t number, int32_t count) {
        if (number < 1 || number > count) throw OutOfRange{9};
    };
    try {
        while (!r.AtEnd()) {
            WorkspaceRecord rec;
            rec.kind = r.Long();
            // Bytes after the closing signature are not looked at.
            if (rec.kind == kMapFileSignature) break;
            if (rec.kind < 1 || rec.kind > 3) continue;  // an unknown kind: the next Long is a kind
            if (rec.kind == WorkspaceRecord::Graph) {
                rec.graphKind = r.Long();
                if (IsSeries(rec.graphKind)) {
                    rec.parameter = r.Long();
                    const int32_t count = r.Long();
                    // Each number takes four bytes: a count the file cannot hold is past its end.
                    if (count < 0 || std::size_t(count) > r.Remaining() / 4) throw TruncatedFile();
                    for (int32_t k = 0; k < count; ++k) {
                        const int32_t item = r.Long();
                        // Kind 3 lists nodes and kind 4 links: with a nodeCount of 10, node 10
                        // passes, while 0 or 11 ends the parse with error 9.
                        checkNumber(item, rec.graphKind == 3 ? nodeCount : linkCount);
                        if (std::find(rec.items.begin(), rec.items.end(), item) != rec.items.end())
                            throw OutOfRange{457};
                        rec.items.push_back(item);
                    }
                } else if (rec.graphKind == 7 || rec.graphKind == 8) {
                    rec.item = r.Long();
                    checkNumber(rec.item, rec.graphKind == 8 ? nodeCount : linkCount);
                }
            } else if (rec.kind == WorkspaceRecord::Table) {
                rec.tableType = r.Long();
                rec.setting = r.Long();
            }
            rec.placement = GetPlacement(r, version);
            // Read after the placement, as the writer puts them; a series from an older version
            // keeps an empty caption and default axes.
            if (version >= 4 && rec.kind == WorkspaceRecord::Graph && IsSeries(rec.graphKind)) {
                rec.caption = FieldText(r.Text(kTextField));
                rec.xAxis = GetAxis(r);
                rec.yAxis = GetAxis(r);
            }
            // Added only once complete: if the third record is cut short, ws holds the first two.
            ws.records.push_back(std::move(rec));
        }
    } catch (const TruncatedFile&) {
        errorNumber = 62;
        return WorkspaceRead::Damaged;
    } catch (const OutOfRange& e) {
        errorNumber = e.error;
        return WorkspaceRead::Damaged;
    }
    return WorkspaceRead::Read;
}

}  // namespace pelmo
