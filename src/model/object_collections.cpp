/*
 * Fills and keys the elements of the tank, pump, valve, demand, category, pattern and curve
 * collections. An add method typically wraps its arguments in a fill lambda and hands it to
 * AddFilled with a key and the parts of a duplicate message, while the AddClass methods pass a
 * ready object to AddOrReport. Numbers become keys through NumberKey, so adding and looking up
 * agree only if both use the same text. Label setters also advance one model-wide generation
 * counter, by which caches elsewhere in the model notice that their contents are out of date.
 */
#include "model/object_collections.h"

#include <limits>
#include <stdexcept>

#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/fixed_string.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"

namespace pelmo {

namespace {
// ColConnection::Exists and ColSection::Refresh store the value they last saw and rebuild their
// label caches when it differs. A change to anything those caches read must therefore be followed
// by TouchObjectModel, or they keep answering from old labels.
uint64_t generation = 1;
}  // namespace

uint64_t ObjectModelGeneration() {
    return generation;
}
void TouchObjectModel() {
    ++generation;
}

void ShowDuplicateMessage(const std::string& text, const std::string& key) {
    MsgBox(text + key, vbOKOnly, AppObject().Name);
}

// Must stay in step with CValve::SetLabel, which applies the same two steps; ColValve looks up and
// removes by this form.
std::string UpperTrimKey(const std::string& key) {
    return TrimBlanks(UCase(key));
}
// The counterpart for pumps and tanks, whose SetLabel cleans in the same way. Unlike UpperTrimKey
// it also cuts at a NUL, so the two are not interchangeable.
std::string CleanUpperKey(const std::string& key) {
    return CleanString(UCase(key), false);
}

std::string NumberKey(int32_t value) {
    return std::to_string(value);
}
// Seven significant digits are fewer than a float can distinguish, so close values can share a
// key: 16777215 and 16777216 are different floats but give the same text, and count as duplicates.
std::string NumberKey(float value) {
    return RegionalNumberText(double(value), 7);
}

// ---------------------------------------------------------------------------------------
// Elements

void CControl::SetCtlText(const std::string& v) {
    ctlText_ = CleanString(UCase(v), false);
}
void CControl::SetComment(const std::string& v) {
    comment_ = CleanString(UCase(v), false);
}

// The points are created on first use, and again if Setpoint has stored a null pointer. A
// reference obtained here may dangle once Setpoint replaces the collection.
ColPatPoint& CPointPat::point() {
    if (!point_) point_ = std::make_shared<ColPatPoint>();
    return *point_;
}
// KEEP-UNUSED: tests set up a pattern's points with it.
void CPointPat::Setpoint(std::shared_ptr<ColPatPoint> c) {
    point_ = std::move(c);
}

// Halves go to the even neighbour: 2.5 is stored as 2 and 3.5 as 4.
void CHourPat::SetIndex(float v) {
    index_ = RoundHalfEven(double(v));  // throws before anything is stored
}

void CValve::SetLabel(const std::string& v) {
    label_ = TrimBlanks(UCase(v));
    // The generation covers the whole model, so relabelling a valve also makes the connection and
    // section caches rebuild on their next use.
    TouchObjectModel();
}

void CPump::SetLabel(const std::string& v) {
    label_ = CleanString(UCase(v), false);
    TouchObjectModel();
}

void CTank::SetLabel(const std::string& v) {
    label_ = CleanString(UCase(v), false);
    TouchObjectModel();
}
void CTank::SetComment(const std::string& v) {
    comment_ = CleanString(v, false);
}
void CTank::SetTType(int32_t v) {
    // The test has to precede the narrowing cast, which would otherwise wrap: 40000 would be
    // stored as -25536.
    if (v < std::numeric_limits<int16_t>::min() || v > std::numeric_limits<int16_t>::max())
        throw std::overflow_error("Overflow");
    tType_ = int16_t(v);
}

// ---------------------------------------------------------------------------------------
// Collections

ColPatPoint::Ptr ColPatPoint::add(int32_t nr, float value) {
    auto e = std::make_shared<CPatPoint>();
    e->Setnr(nr);
    e->SetValue(value);
    // The number nr is not the key, it only identifies the point in the message: nr 3 with value
    // 1.5 reads "nr = 3, value = 1,5" where the decimal symbol is a comma.
    return AddOrReport(e, "", "Error in pointset: nr = ", NumberKey(nr) + ", value = " + NumberKey(value));
}

ColCorrPat::Ptr ColCorrPat::add(int32_t index, float factor, const std::string& comment) {
    // Captures the arguments by reference, as the other fill lambdas do, so it must not be kept
    // beyond this call.
    auto fill = [&](CCorrPat& e) {
        e.SetIndex(index);
        e.Setfactor(factor);
        e.SetComment(comment);
    };
    return AddFilled(fill, NumberKey(index),
                     "The following Correction Pattern already exists: ", NumberKey(index));
}
ColLeakPat::Ptr ColLeakPat::add(int32_t index, float factor, const std::string& comment) {
    auto fill = [&](CLeakPat& e) {
        e.SetIndex(index);
        e.Setfactor(factor);
        e.SetComment(comment);
    };
    return AddFilled(fill, NumberKey(index),
                     "The following leakage pattern already exists: ", NumberKey(index));
}
ColDayPat::Ptr ColDayPat::add(int32_t index, const std::string& comment) {
    auto fill = [&](CDayPat& e) {
        e.SetIndex(index);
        e.SetComment(comment);
    };
    return AddFilled(fill, NumberKey(index), "The following Day Pattern already exists: ", NumberKey(index));
}
ColGrowthPat::Ptr ColGrowthPat::add(int32_t index, const std::string& comment) {
    auto fill = [&](CGrowthPat& e) {
        e.SetIndex(index);
        e.SetComment(comment);
    };
    return AddFilled(fill, NumberKey(index),
                     "The following growth pattern already exists: ", NumberKey(index));
}
ColHourPat::Ptr ColHourPat::add(int32_t index, const std::string& comment) {
    auto fill = [&](CHourPat& e) {
        e.SetIndex(float(index));
        e.SetComment(comment);
    };
    // The key comes from the integer overload, whereas AddClass uses the float one because
    // CHourPat::Index returns a float. Up to seven digits both give the same text, such as "7".
    return AddFilled(fill, NumberKey(index), "The following hour pattern already exists: ", NumberKey(index));
}

// Qmin alone is the key, so two formulas with the same Qmin collide even when Qmax or the
// coefficients differ. The object is dereferenced for its key and must not be null.
ColFormula::Ptr ColFormula::AddClass(const Ptr& e) {
    return AddOrReport(e, NumberKey(e->Qmin), "The following formula already exists: ", NumberKey(e->Qmin));
}
ColFormula::Ptr ColFormula::add(float qmin, float qmax, float a, float b, float c) {
    auto fill = [&](CFormula& e) {
        e.Qmin = qmin;
        e.Qmax = qmax;
        e.a = a;
        e.b = b;
        e.c = c;
    };
    return AddFilled(fill, NumberKey(qmin), "The following formula already exists: Qmin = ", NumberKey(qmin));
}
ColPPoint::Ptr ColPPoint::AddClass(const Ptr& e) {
    return AddOrReport(e, NumberKey(e->Q), "The following Point already exists: ", NumberKey(e->Q));
}
ColPPoint::Ptr ColPPoint::add(float q, float dH) {
    auto fill = [&](CPPoint& e) {
        e.Q = q;
        e.dH = dH;
    };
    return AddFilled(fill, NumberKey(q), "The following curve point already exists: Q = ", NumberKey(q));
}
ColTPoint::Ptr ColTPoint::AddClass(const Ptr& e) {
    return AddOrReport(e, NumberKey(e->H), "The following Point already exists: ", NumberKey(e->H));
}
ColTPoint::Ptr ColTPoint::add(float h, float v) {
    auto fill = [&](CTPoint& e) {
        e.H = h;
        e.V = v;
    };
    return AddFilled(fill, NumberKey(h),
                     "The following tank curve point already exists: Hmin = ", NumberKey(h));
}

// The class template declares AddText without a general definition, so a further curve type used
// with ColCurveOf::add needs its own specialization, declared in the header as well, or the
// program will not link.
template <>
const char* ColCurveOf<CPCurve>::AddText() {
    return "The following curve based on points already exists: ";
}
template <>
const char* ColCurveOf<CQHCurve>::AddText() {
    return "The following curve based on formulas already exists: ";
}
template <>
const char* ColCurveOf<CTCurve>::AddText() {
    return "The following tank curve already exists: ";
}

void ColPCurve::Remove(const std::string& key) {
    double ignored = 0;
    // Only whether the key reads as a number matters; the parsed value is dropped.
    bool numeric = ReadSplitWord(key, ignored);
    RemoveKey(numeric ? key : UpperTrimKey(key));
}

ColValve::Ptr ColValve::add(const std::string& label, int32_t vType, float setting) {
    auto fill = [&](CValve& e) {
        e.SetLabel(label);
        e.SetVType(vType);
        e.SetSetting(setting);
    };
    return AddFilled(fill, label, "The following valve already exists: ", label);
}

ColCategory::Ptr ColCategory::add(const std::string& label, int32_t hourPatID, int32_t dayPatID,
                                  int32_t leakPatID, int32_t corrPatID, int32_t growthPatID) {
    auto fill = [&](CCategory& e) {
        e.SetLabel(label);
        e.SetHourPatID(hourPatID);
        e.SetDayPatID(dayPatID);
        e.SetLeakPatID(leakPatID);
        e.SetCorrPatID(corrPatID);
        e.SetGrowthPatID(growthPatID);
    };
    return AddFilled(fill, label, "The following Category already exists: ", label);
}
// KEEP-UNUSED: part of the category collection's interface; nothing calls it yet.
void ColCategory::Rename(const std::string& oldLabel, const std::string& newLabel) {
    Ptr old = Find(oldLabel);
    // Adding comes before removing, so a refused label loses nothing, and renaming to the same
    // label only produces the message. The result is a new object: pointers held to the old
    // category do not follow the rename.
    if (add(newLabel, old->HourPatID(), old->DayPatID(), old->LeakPatID(), old->CorrPatID(),
            old->GrowthPatID()))
        RemoveKey(oldLabel);
}
bool ColCategory::Exists(const std::string& label) const {
    // Compares stored labels rather than keys: " Home " finds "Home" but not "HOME".
    const std::string want = TrimBlanks(label);
    for (const Ptr& c : *this)
        if (c->Label() == want) return true;
    return false;
}
// KEEP-UNUSED: part of the category collection's interface; nothing calls it yet.
std::string ColCategory::PatExists(int32_t hour, int32_t day, int32_t leak, int32_t corr,
                                   int32_t growth) const {
    for (const Ptr& c : *this)
        if (c->HourPatID() == hour && c->DayPatID() == day && c->LeakPatID() == leak &&
            c->CorrPatID() == corr && c->GrowthPatID() == growth)
            return c->Label();
    // Callers cannot tell this from a match whose own label is empty.
    return "";
}

ColDemand::Ptr ColDemand::add(float avgDemand, const std::string& category) {
    auto fill = [&](CDemand& e) {
        e.SetAvgDemand(avgDemand);
        e.SetCategory(category);
    };
    // The category is the key, so a collection holds one demand per category, yet the message
    // names the amount: adding 1.5 and then 2 for the same category reports "Avg. demand = 2".
    return AddFilled(fill, category,
                     "The following demand already exists: Avg. demand = ", NumberKey(avgDemand));
}
ColDemand::Ptr ColDemand::AddClass(const Ptr& e) {
    return AddOrReport(e, e->Category(), "The following demand already exists: ", e->Category());
}

ColCurve::Ptr ColCurve::add(int32_t index, int32_t typeCurve) {
    auto fill = [&](CCurve& e) {
        e.Index = NumberKey(index);
        e.SetTypeCurve(typeCurve);
    };
    return AddFilled(fill, NumberKey(index), "The following curve already exists: ", NumberKey(index));
}
// KEEP-UNUSED: part of the curve collection's interface; nothing calls it yet.
void ColCurve::Rename(int32_t oldIndex, int32_t newIndex) {
    Ptr old = Find(NumberKey(oldIndex));
    // The type is the only other value a CCurve holds, so nothing else needs carrying over. An
    // absent old number has already thrown in Find, before anything was added.
    if (add(newIndex, old->TypeCurve())) RemoveKey(NumberKey(oldIndex));
}

ColPump::Ptr ColPump::add(const std::string& label, int32_t patId, int16_t status) {
    auto fill = [&](CPump& e) {
        e.SetLabel(label);
        e.SetPatId(patId);
        e.SetStatus(status);
    };
    return AddFilled(fill, label, "The following pump already exists: ", label);
}

ColTank::Ptr ColTank::add(const std::string& label, int32_t tType, float init, float min, float max,
                          float minVol, float diameter, int32_t patId, const std::string& comment) {
    // The five floats in a row convert silently, so swapped arguments still compile, and min is
    // not checked against max. A tType outside the 16-bit range throws from SetTType, and this
    // method does not catch it.
    auto fill = [&](CTank& e) {
        e.SetLabel(label);
        e.SetTType(tType);
        e.SetInit(init);
        e.SetMin(min);
        e.SetMax(max);
        e.SetMinVol(minVol);
        e.SetDiameter(diameter);
        e.SetPatId(patId);
        e.SetComment(comment);
    };
    return AddFilled(fill, label, "The following tank already exists: ", label);
}

}  // namespace pelmo
