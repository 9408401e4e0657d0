// The assembly of a trial in the processor's lanes (lanes::Usable): each link's law in the
// links' order, then each junction's sums (lanes::Rows), to the values the assembly link by
// link makes.
#include "engine/hydraulics.h"
#include "engine/link_lanes.h"
#include "engine/link_laws.h"

namespace qorsim {

using namespace link_laws;

bool HydraulicSolver::AssembleInLanes(bool matrix, bool fresh) {
    HydraulicModel& m = *m_;
    LinkRt* links = m.links.data();
    const size_t nl = m.links.size();
    const char* open_pipe = open_pipe_.data();
    double* off = matrix ? ldl_.OffValues() : nullptr;
    lanes::LinkPass pass;
    pass.links = links, pass.forms = open_pipe, pass.nl = nl;
    pass.matrix = matrix, pass.off = off, pass.settled = settled_flow_, pass.ordered_slots = ordered_slots_;
    for (size_t k = 0; k < nl; ++k) {
        if (open_pipe[k]) {
            // Where LawsHold made the laws for the kept factor, the short-way links have their
            // c already.
            bool off_slope = false;
            if (matrix || !fresh)
                k = lanes::LinkRun(pass, k, &off_slope);
            else
                k = lanes::ShortWayEnd(open_pipe, k, nl);
            if (k >= nl) break;
            if (off_slope) {
                if (!OwnSlope(int(k), open_pipe[k])) return false;
                continue;
            }
        }
        LinkRt& l = links[k];
        Coefficients(l);
        if (!matrix && keep_mismatch_ > kKeepMismatch) {
            Suspect(int(k));
            return false;
        }
        if (HasCurve(l)) NoteCurveLink(int(k), l);
        // The kept factor holds L where the matrix's values were: left alone.
        if (matrix && l.slot >= 0) off[l.slot] -= l.p;
        ListLink(int(k), l);
    }
    rows_.Sum(m, matrix, diag_.data(), rhs_.data());
    return true;
}

}  // namespace qorsim
