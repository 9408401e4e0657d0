#pragma once
// The object model's classes for the rest of a network's input data: tanks, pumps and
// hydrants, valves, consumption categories and demands, the five kinds of pattern, pump
// and tank curves, curve references and control rules, with their keyed collections.
// The model holds them (object_model.h) but the program fills none of them: they exist so
// that the model is complete.
//
// Where a key or a message holds a number, it is the number's plain text: a Long as its
// digits, a Single as its shortest text of up to seven significant digits with the
// regional decimal symbol ("3", "1,5").
#include <cstdint>
#include <memory>
#include <string>

#include "model/object_model_base.h"

namespace pelmo {

std::string NumberKey(int32_t value);
std::string NumberKey(float value);

// ---------------------------------------------------------------------------------------
// Elements

class CPatPoint {
public:
    std::string Key;
    float Value() const { return value_; }
    void SetValue(float v) { value_ = v; }
    int32_t nr() const { return nr_; }
    void Setnr(int32_t v) { nr_ = v; }

private:
    int32_t nr_ = 0;
    float value_ = 0;
};

class CControl {
public:
    const std::string& CtlText() const { return ctlText_; }
    void SetCtlText(const std::string& v);  // upper-cased, cut at NUL, trimmed
    const std::string& Comment() const { return comment_; }
    void SetComment(const std::string& v);  // as CtlText

private:
    std::string ctlText_, comment_;
};

class CCategory {
public:
    int32_t GrowthPatID() const { return growth_; }
    void SetGrowthPatID(int32_t v) { growth_ = v; }
    int32_t CorrPatID() const { return corr_; }
    void SetCorrPatID(int32_t v) { corr_ = v; }
    int32_t LeakPatID() const { return leak_; }
    void SetLeakPatID(int32_t v) { leak_ = v; }
    int32_t DayPatID() const { return day_; }
    void SetDayPatID(int32_t v) { day_ = v; }
    int32_t HourPatID() const { return hour_; }
    void SetHourPatID(int32_t v) { hour_ = v; }
    const std::string& Label() const { return label_; }
    void SetLabel(const std::string& v) { label_ = v; }  // stored unchanged

private:
    std::string label_;
    int32_t hour_ = 0, day_ = 0, leak_ = 0, corr_ = 0, growth_ = 0;
};

class CDemand {
public:
    const std::string& Category() const { return category_; }
    void SetCategory(const std::string& v) { category_ = v; }
    float AvgDemand() const { return avgDemand_; }
    void SetAvgDemand(float v) { avgDemand_ = v; }

private:
    float avgDemand_ = 0;
    std::string category_;
};

// Correction and leakage patterns carry one factor.
class CFactorPat {
public:
    int32_t Index() const { return index_; }
    void SetIndex(int32_t v) { index_ = v; }
    float factor() const { return factor_; }
    void Setfactor(float v) { factor_ = v; }
    const std::string& Comment() const { return comment_; }
    void SetComment(const std::string& v) { comment_ = v; }

private:
    int32_t index_ = 0;
    float factor_ = 0;
    std::string comment_;
};
class CCorrPat : public CFactorPat {};
class CLeakPat : public CFactorPat {};

class ColPatPoint;

// Day, growth and hour patterns carry points.
class CPointPat {
public:
    ColPatPoint& point();
    void Setpoint(std::shared_ptr<ColPatPoint> c);
    const std::string& Comment() const { return comment_; }
    void SetComment(const std::string& v) { comment_ = v; }

protected:
    int32_t index_ = 0;

private:
    std::string comment_;
    std::shared_ptr<ColPatPoint> point_;
};
class CDayPat : public CPointPat {
public:
    int32_t Index() const { return index_; }
    void SetIndex(int32_t v) { index_ = v; }
};
class CGrowthPat : public CDayPat {};
class CHourPat : public CPointPat {
public:
    // A Single over a whole number: the write rounds half to even and throws
    // std::overflow_error (keeping the old value) outside the Long range.
    float Index() const { return float(index_); }
    void SetIndex(float v);
};

class CCurve {
public:
    std::string Index;  // the curve number as text
    int32_t TypeCurve() const { return typeCurve_; }
    void SetTypeCurve(int32_t v) { typeCurve_ = v; }

private:
    int32_t typeCurve_ = 0;
};

class CValve {
public:
    const std::string& Label() const { return label_; }
    void SetLabel(const std::string& v);  // upper-cased and trimmed (a NUL stays)
    void SetVType(int32_t v) { vType_ = v; }
    float Setting() const { return setting_; }
    void SetSetting(float v) { setting_ = v; }

private:
    std::string label_;
    int32_t vType_ = 0;
    float setting_ = 0;
};

class CPump {
public:
    const std::string& Label() const { return label_; }
    void SetLabel(const std::string& v);  // upper-cased, cut at NUL, trimmed
    void SetPatId(int32_t v) { patId_ = v; }
    int32_t Status() const { return status_; }
    void SetStatus(int32_t v) { status_ = v; }
    CCurve& Curve() { return curve_.Get(); }

private:
    std::string label_;
    int32_t patId_ = 0, status_ = 0;
    LazyChild<CCurve> curve_;
};

class CTank {
public:
    const std::string& Label() const { return label_; }
    void SetLabel(const std::string& v);  // upper-cased, cut at NUL, trimmed
    const std::string& Comment() const { return comment_; }
    void SetComment(const std::string& v);  // cut at NUL, trimmed
    int32_t TType() const { return tType_; }
    // Throws std::overflow_error (keeping the old value) outside -32768 .. 32767.
    void SetTType(int32_t v);
    void SetPatId(int32_t v) { patId_ = v; }
    float MinVol() const { return minVol_; }
    void SetMinVol(float v) { minVol_ = v; }
    float Diameter() const { return diameter_; }
    void SetDiameter(float v) { diameter_ = v; }
    float Min() const { return min_; }
    void SetMin(float v) { min_ = v; }
    float Max() const { return max_; }
    void SetMax(float v) { max_ = v; }
    void SetInit(float v) { init_ = v; }
    CCurve& Curve() { return curve_.Get(); }

private:
    std::string label_;
    int16_t tType_ = 0;
    float init_ = 0, max_ = 0, min_ = 0, diameter_ = 0, minVol_ = 0;
    int32_t patId_ = 0;
    std::string comment_;
    LazyChild<CCurve> curve_;
};

class CFormula {
public:
    float Qmin = 0, Qmax = 0, a = 0, b = 0, c = 0;
};
class CPPoint {
public:
    float Q = 0, dH = 0;
};
class CTPoint {
public:
    float V = 0, H = 0;
};

// ---------------------------------------------------------------------------------------
// Collections

// Items reached only by position (no keys); Item and Remove of an absent position throw.
class ColPatPoint : public ObjCollection<CPatPoint> {
public:
    Ptr add(int32_t nr, float value);
    Ptr Item(int32_t position) const { return At(position); }
    Ptr Item(const std::string& key) const { return Find(key); }
    void Remove(int32_t position) { RemoveAt(position); }
    void Remove(const std::string& key) { RemoveKey(key); }
};

// Patterns kept under the number text of their Index. AddClass lets a duplicate go up to
// the caller; add reports it with the class's text and gives no object.
template <class E>
class ColIndexPat : public ObjCollection<E> {
public:
    using Ptr = typename ObjCollection<E>::Ptr;
    Ptr AddClass(const Ptr& e) { return this->AddKeyed(e, NumberKey(e->Index())); }
    Ptr Item(const std::string& key) const { return this->FindOrBlank(UpperTrimKey(key)); }
    Ptr Item(int32_t position) const { return this->AtOrBlank(position); }
    bool Exist(int32_t index) const { return this->Has(NumberKey(index)); }
    void Remove(const std::string& key) { this->RemoveKey(UpperTrimKey(key)); }
    void Remove(int32_t position) { this->RemoveAt(position); }
};

class ColCorrPat : public ColIndexPat<CCorrPat> {
public:
    Ptr add(int32_t index, float factor, const std::string& comment = "");
};
class ColLeakPat : public ColIndexPat<CLeakPat> {
public:
    Ptr add(int32_t index, float factor, const std::string& comment = "");
};
class ColDayPat : public ColIndexPat<CDayPat> {
public:
    Ptr add(int32_t index, const std::string& comment = "");
};
class ColGrowthPat : public ColIndexPat<CGrowthPat> {
public:
    Ptr add(int32_t index, const std::string& comment = "");
};
class ColHourPat : public ColIndexPat<CHourPat> {
public:
    float Interval() const { return interval_; }
    // KEEP-UNUSED: part of the hour-pattern collection's interface; nothing calls it yet.
    void SetInterval(float v) { interval_ = v; }
    Ptr add(int32_t index, const std::string& comment = "");

private:
    float interval_ = 0;
};

class CPatterns {
public:
    ColHourPat& HourPattern() { return hour_.Get(); }
    ColDayPat& DayPattern() { return day_.Get(); }
    ColCorrPat& CorrPattern() { return corr_.Get(); }
    ColLeakPat& LeakPattern() { return leak_.Get(); }
    ColGrowthPat& GrowthPattern() { return growth_.Get(); }

private:
    LazyChild<ColHourPat> hour_;
    LazyChild<ColDayPat> day_;
    LazyChild<ColCorrPat> corr_;
    LazyChild<ColLeakPat> leak_;
    LazyChild<ColGrowthPat> growth_;
};

// Points, formulas and curves: AddClass reports a duplicate with addClassText and gives no
// object; Exist takes text, trimmed and upper-cased.
template <class E>
class ColReported : public ObjCollection<E> {
public:
    using Ptr = typename ObjCollection<E>::Ptr;
    Ptr Item(const std::string& key) const { return this->FindOrBlank(UpperTrimKey(key)); }
    Ptr Item(int32_t position) const { return this->AtOrBlank(position); }
    bool Exist(const std::string& key) const { return this->Has(UpperTrimKey(key)); }
    void Remove(const std::string& key) { this->RemoveKey(UpperTrimKey(key)); }
    void Remove(int32_t position) { this->RemoveAt(position); }
};

class ColFormula : public ColReported<CFormula> {
public:
    Ptr AddClass(const Ptr& e);
    Ptr add(float qmin, float qmax, float a, float b, float c);
};
class ColPPoint : public ColReported<CPPoint> {
public:
    Ptr AddClass(const Ptr& e);
    Ptr add(float q, float dH);
};
class ColTPoint : public ColReported<CTPoint> {
public:
    Ptr AddClass(const Ptr& e);
    Ptr add(float h, float v);
};

// A curve: Index, Comment and its points or formulas.
template <class Child>
class CCurveOf {
public:
    int32_t Index() const { return index_; }
    void SetIndex(int32_t v) { index_ = v; }
    const std::string& Comment() const { return comment_; }
    void SetComment(const std::string& v) { comment_ = v; }

protected:
    LazyChild<Child> child_;

private:
    int32_t index_ = 0;
    std::string comment_;
};
class CPCurve : public CCurveOf<ColPPoint> {
public:
    ColPPoint& Points() { return child_.Get(); }
    // KEEP-UNUSED: part of the pump curve's interface; nothing calls it yet.
    void SetPoints(std::shared_ptr<ColPPoint> c) { child_.Set(std::move(c)); }
};
class CQHCurve : public CCurveOf<ColFormula> {
public:
};
class CTCurve : public CCurveOf<ColTPoint> {
public:
    ColTPoint& Points() { return child_.Get(); }
    // KEEP-UNUSED: part of the tank curve's interface; nothing calls it yet.
    void SetPoints(std::shared_ptr<ColTPoint> c) { child_.Set(std::move(c)); }
};

// Curves kept under the number text of their Index.
template <class E>
class ColCurveOf : public ColReported<E> {
public:
    using Ptr = typename ColReported<E>::Ptr;
    Ptr AddClass(const Ptr& e) {
        return this->AddOrReport(e, NumberKey(e->Index()),
                                 "The following curve already exists: ", NumberKey(e->Index()));
    }
    Ptr add(int32_t index, const std::string& comment = "") {
        auto e = std::make_shared<E>();
        e->SetIndex(index);
        e->SetComment(comment);
        return this->AddOrReport(e, NumberKey(index), AddText(), NumberKey(index));
    }

private:
    static const char* AddText();
};
template <>
const char* ColCurveOf<CPCurve>::AddText();
template <>
const char* ColCurveOf<CQHCurve>::AddText();
template <>
const char* ColCurveOf<CTCurve>::AddText();
// Pump curves by points: Item takes the key as passed; Remove trims and upper-cases a key
// that does not read as a number and uses a numeric one as passed.
class ColPCurve : public ColCurveOf<CPCurve> {
public:
    Ptr Item(const std::string& key) const { return FindOrBlank(key); }
    Ptr Item(int32_t position) const { return AtOrBlank(position); }
    void Remove(const std::string& key);
    void Remove(int32_t position) { RemoveAt(position); }
};
class ColQHCurve : public ColCurveOf<CQHCurve> {};
class ColTCurve : public ColCurveOf<CTCurve> {};

class ColValve : public ObjCollection<CValve> {
public:
    Ptr AddClass(const Ptr& e) { return AddKeyed(e, e->Label()); }
    Ptr add(const std::string& label, int32_t vType, float setting = 0);
    Ptr Item(const std::string& key) const { return FindOrBlank(UpperTrimKey(key)); }
    Ptr Item(int32_t position) const { return AtOrBlank(position); }
    void Remove(const std::string& key) { RemoveKey(UpperTrimKey(key)); }
    void Remove(int32_t position) { RemoveAt(position); }
    bool Exist(const std::string& key) const { return Has(UpperTrimKey(key)); }
};

// Plain key handling: keys as passed; an absent key or position throws.
class ColCategory : public ObjCollection<CCategory> {
public:
    Ptr add(const std::string& label, int32_t hourPatID, int32_t dayPatID, int32_t leakPatID,
            int32_t corrPatID, int32_t growthPatID);
    // Re-creates the category under the new label with its pattern numbers, then removes
    // the old entry (absent: std::out_of_range). A new label already in use keeps the old
    // entry (the duplicate has been reported).
    void Rename(const std::string& oldLabel, const std::string& newLabel);
    // True when a category's Label equals the trimmed label exactly (case counts).
    bool Exists(const std::string& label) const;
    // The label of the first category with these five pattern numbers, else empty.
    std::string PatExists(int32_t hour, int32_t day, int32_t leak, int32_t corr, int32_t growth) const;
    Ptr Item(const std::string& key) const { return Find(key); }
    Ptr Item(int32_t position) const { return At(position); }
    void Remove(const std::string& key) { RemoveKey(key); }
    void Remove(int32_t position) { RemoveAt(position); }
};

class ColDemand : public ObjCollection<CDemand> {
public:
    Ptr add(float avgDemand, const std::string& category);
    Ptr AddClass(const Ptr& e);
    Ptr Item(const std::string& key) const { return Find(key); }
    Ptr Item(int32_t position) const { return At(position); }
    void Remove(const std::string& key) { RemoveKey(key); }
    void Remove(int32_t position) { RemoveAt(position); }
};

class ColCurve : public ObjCollection<CCurve> {
public:
    Ptr add(int32_t index, int32_t typeCurve);
    // As ColCategory.Rename, by curve number.
    void Rename(int32_t oldIndex, int32_t newIndex);
    Ptr Item(const std::string& key) const { return Find(key); }
    Ptr Item(int32_t position) const { return At(position); }
    void Remove(const std::string& key) { RemoveKey(key); }
    void Remove(int32_t position) { RemoveAt(position); }
};

class ColPump : public ObjCollection<CPump> {
public:
    Ptr AddClass(const Ptr& e) { return AddKeyed(e, e->Label()); }
    Ptr add(const std::string& label, int32_t patId = 0, int16_t status = 0);
    Ptr Item(const std::string& key) const { return FindOrBlank(CleanUpperKey(key)); }
    Ptr Item(int32_t position) const { return AtOrBlank(position); }
    void Remove(const std::string& key) { RemoveKey(CleanUpperKey(key)); }
    void Remove(int32_t position) { RemoveAt(position); }

private:
    LazyChild<ColQHCurve> qhCurves_;
    LazyChild<ColPCurve> pCurves_;
};

class ColTank : public ObjCollection<CTank> {
public:
    Ptr AddClass(const Ptr& e) { return AddKeyed(e, e->Label()); }
    Ptr add(const std::string& label, int32_t tType, float init, float min = 0, float max = 0,
            float minVol = 0, float diameter = 0, int32_t patId = 0, const std::string& comment = "");
    Ptr Item(const std::string& key) const { return FindOrBlank(CleanUpperKey(key)); }
    Ptr Item(int32_t position) const { return AtOrBlank(position); }
    void Remove(const std::string& key) { RemoveKey(CleanUpperKey(key)); }
    void Remove(int32_t position) { RemoveAt(position); }

private:
    LazyChild<ColTCurve> pCurves_;
};

}  // namespace pelmo
