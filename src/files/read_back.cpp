// A save's read-back: the files it is about to write read by the program's own readers, on a
// copy of the model that is put back afterwards.
#include "files/read_back.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <type_traits>
#include <utility>

#include "files/bas_file.h"
#include "files/brk_file.h"
#include "files/con_file.h"
#include "files/model_arrays.h"
#include "files/pat_file.h"
#include "files/phf_file.h"
#include "files/pro_file.h"
#include "files/read_back_values.h"
#include "files/section_io.h"
#include "files/section_text.h"
#include "files/stf_file.h"
#include "files/wqi_file.h"
#include "files/xy_file.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "platform/headless_ui.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

namespace {

// Copies of what the readers set, put back as they were. The readers fill the model, its
// name indexes, the colour classes of the network read, the file names and the settings.
// Putting back only moves what was kept into place -- the indexes' look-up tables with the
// rest, never built again -- so it cannot fail, whatever state the model was kept in (a
// results file's model has names without coordinate records): done at the end of the read,
// and by the destructor when the read ended by an exception.
class ModelKept {
public:
    ModelKept() {
        try {
            KeepAll();
        } catch (...) {
            // Out of memory half-way: the arrays already taken aside go back, or the model is lost.
            PutBack();
            throw;
        }
    }
    ~ModelKept() { PutBack(); }
    ModelKept(const ModelKept&) = delete;
    ModelKept& operator=(const ModelKept&) = delete;

    // The model kept takes the place of the one read, which is kept in its stead: called twice,
    // the model read is back.
    void Swap() noexcept {
        for (auto& k : kept_) k->Swap();
        if (indexesTaken_) indexes_.Swap();
    }
    // The model as it was kept; once only, later calls do nothing.
    void PutBack() noexcept {
        for (auto put = kept_.rbegin(); put != kept_.rend(); ++put) (*put)->PutBack();
        kept_.clear();
        if (indexesTaken_) indexes_.Swap();
        indexesTaken_ = false;
    }

private:
    void KeepAll() {
        // What an open finds erased is taken aside whole, not copied: the readers start from it
        // erased all the same.
        ForEachErasedArray([this](auto& array) { Take(array); });
        Keep(NodeCount, JunctionCount, TankCount, LinkCount, PipeCount, PumpCount, HydrantCount, ValveCount,
             NodeCapacity, LinkCapacity, LinkNames, PumpCurveCount, HydrantCurveCount);
        Keep(HourPatternCount, HourPatternMaxLength, GrowthPatternRows, PatternTimeStep, PatternTimeUnit,
             PatternTimeComment, ReliabilityCalculated);
        Keep(DefaultPressureThreshold, LastControlTime, HeadLossFormula, Density, Viscosity,
             StfOptionComments, StfKeptInitialLines, XyKeptPlaceLines);
        Keep(GlobalBulkCoeff, GlobalWallCoeff, Diffusivity, LimitingPotential, QualityOptionsComment,
             GlobalBulkComment, GlobalWallComment, DiffusivityComment, LimitingPotentialComment);
        Keep(ConcPatternCount, ConcPatternMaxLength, TraceNodeName, TraceNodeIndex, ChemicalName);
        Keep(ReliabilityItemCount, CoordRecordCount, CoordSearchPos, AllNodesHaveCoordinates, Polylines,
             PxyFileIncomplete, ContourLines, ContourLineCount, PolylineFileComment);
        Keep(TitleLines, ProjectTitle, LogFileName, InputErrorsLogged, MapXMin, MapXMax, MapYMin, MapYMax);
        Keep(NodeAutoClassLimits, LinkAutoClassLimits, NodeClassLimits, LinkClassLimits, ResetLegendLimits);
        Keep(NodeIndexNames, LinkIndexNames, CoordIndexNames, NodeIndexNumbers, LinkIndexNumbers,
             CoordIndexNumbers, NodeIndexCount, LinkIndexCount, CoordIndexCount);
        Keep(ProFileLoaded, PatFileLoaded, ControlsLoaded, WqiFileLoaded, BrkFileLoaded, PhfFileLoaded,
             ConFileLoaded, ProjectModified);
        Keep(AppObject().Files(), AppObject().Settings(), AppObject().Status);
        // The tables go with the index arrays kept above; the readers start from none.
        indexes_.Swap();
        indexesTaken_ = true;
    }
    struct Kept {
        virtual ~Kept() = default;
        virtual void PutBack() noexcept = 0;
        virtual void Swap() noexcept = 0;
    };
    template <class T>
    struct KeptValue : Kept {
        static_assert(std::is_nothrow_move_assignable_v<T> && std::is_nothrow_swappable_v<T>,
                      "putting a value back may not fail");
        KeptValue(T& value, T copy) : value(value), copy(std::move(copy)) {}
        void PutBack() noexcept override { value = std::move(copy); }
        void Swap() noexcept override { std::swap(value, copy); }
        T& value;
        T copy;
    };
    template <class T>
    void Take(T& array) {
        // Room first: once the array is moved, nothing may throw before it is kept.
        if (kept_.size() == kept_.capacity()) kept_.reserve(2 * kept_.size() + 16);
        kept_.push_back(std::make_unique<KeptValue<T>>(array, std::move(array)));
        array.Erase();
    }
    template <class... T>
    void Keep(T&... values) {
        (kept_.push_back(std::make_unique<KeptValue<T>>(values, values)), ...);
    }
    std::vector<std::unique_ptr<Kept>> kept_;
    KeptNameIndexes indexes_;
    bool indexesTaken_ = false;
};

const ReadBackFile* Of(const std::vector<ReadBackFile>& files, bool project, SectionKind kind) {
    for (const ReadBackFile& f : files)
        if (f.project == project && (project || f.kind == kind)) return &f;
    return nullptr;
}

// The windows where a kind's values are changed, as the refusal names them.
int32_t WindowsOf(bool project, SectionKind kind) {
    if (project) return 2711;
    switch (kind) {
        case SectionKind::kBas:
        case SectionKind::kXy:
            return 2712;
        case SectionKind::kPxy:
            return 2713;
        case SectionKind::kPat:
            return 2714;
        case SectionKind::kStf:
            return 2715;
        case SectionKind::kWqi:
            return 2729;
        case SectionKind::kBrk:
            return 2730;
        case SectionKind::kPhf:
            return 2731;
        case SectionKind::kCon:
            return 2732;
    }
    return 2712;
}

// The kinds whose files give back what the model names by its elements' names and order:
// compared only when the network they are read against is the one saved.
bool ReadAgainstNetwork(SectionKind kind) {
    return kind == SectionKind::kXy || kind == SectionKind::kPxy || kind == SectionKind::kStf ||
           kind == SectionKind::kWqi || kind == SectionKind::kBrk;
}

// What the saved model holds in each judged file, and what those files name in others, in
// their flat forms: a few bytes a value, made room for once by the size of the file.
struct SavedHoldings {
    std::map<SectionKind, std::string> values, references;
};

SavedHoldings HoldingsOf(const std::vector<ReadBackFile>& files) {
    SavedHoldings saved;
    const ReadBackFile* bas = Of(files, false, SectionKind::kBas);
    const bool network = bas && bas->judged;
    bool all = true;
    for (const ReadBackFile& f : files) {
        all = all && f.judged;
        if (f.project || !f.judged || (ReadAgainstNetwork(f.kind) && !network)) continue;
        saved.values[f.kind] = FlatHolding(f.kind, false, 2 * f.contents.size());
    }
    // What one file names in another is compared when every file is the one saved.
    if (all)
        for (const ReadBackFile& f : files)
            if (!f.project) saved.references[f.kind] = FlatHolding(f.kind, true);
    return saved;
}

// One read of the files, as an open reads them; the file whose reader refused, or whose data
// read back differs from the data saved, and what was said.
class ReadBack {
public:
    ReadBack(const std::vector<ReadBackFile>& files, const SavedHoldings& saved, ModelKept& kept,
             HeadlessUi& ui)
        : files_(files), saved_(saved), kept_(kept), ui_(ui) {}
    // False at the first judged file its reader did not read whole or read as other data.
    bool Read();
    const ReadBackFile* Refused() const { return refused_; }
    std::string Said() const { return said_; }
    // A reader refused a line of the file (else its data read back as other data).
    bool ReaderRefused() const { return readerRefused_; }
    // What was said names the window where the value is changed.
    bool WindowTold() const { return windowTold_; }

private:
    // A reader's outcome: false (and the refusal noted) when it did not read the kind's
    // file whole and that file is judged, or read it as data other than the data saved.
    bool Outcome(bool whole, std::initializer_list<SectionKind> kinds);
    // The saved data of the kind's file (references: what it names in other files) against
    // what was read back.
    bool Compared(SectionKind kind, bool references);
    std::string Difference(SectionKind kind, bool references) const;
    bool ProjectFile();

    const std::vector<ReadBackFile>& files_;
    const SavedHoldings& saved_;
    ModelKept& kept_;
    HeadlessUi& ui_;
    const ReadBackFile* refused_ = nullptr;
    std::string said_;
    bool readerRefused_ = false;
    bool windowTold_ = false;
};

bool ReadBack::Outcome(bool whole, std::initializer_list<SectionKind> kinds) {
    if (!whole)
        for (SectionKind kind : kinds)
            if (const ReadBackFile* f = Of(files_, false, kind); f && f->judged) {
                refused_ = f;
                // A reader's question of the open is no question here.
                const std::string question = Str(185);
                for (const HeadlessUi::Message& m : ui_.messages) {
                    std::string text = m.text;
                    if (const std::size_t at = text.rfind(question); at != std::string::npos) text.erase(at);
                    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
                    said_ += (said_.empty() ? "" : "\r\n") + text;
                }
                readerRefused_ = true;
                // What was read shows which value the refused line held, and where it is changed.
                try {
                    for (SectionKind read : kinds)
                        if (const std::string differs = Difference(read, false); !differs.empty()) {
                            said_ += "\r\n\r\n" + differs;
                            windowTold_ = true;
                            break;
                        }
                } catch (const std::exception&) {
                    // A read stopped part way: the reader's own words say it.
                }
                return false;
            }
    ui_.messages.clear();
    for (SectionKind kind : kinds)
        if (!Compared(kind, false)) return false;
    return true;
}

std::string ReadBack::Difference(SectionKind kind, bool references) const {
    const std::map<SectionKind, std::string>& holdings = references ? saved_.references : saved_.values;
    const auto saved = holdings.find(kind);
    if (saved == holdings.end() || HoldsFlat(kind, references, saved->second)) return {};
    // Told, or found the same after all, from the whole holdings of the model saved, which
    // takes the place of the one read for a moment, and of the one read.
    auto holding = [kind, references] { return references ? ReferencesOf(kind) : HoldingOf(kind); };
    kept_.Swap();
    FileHolding before;
    try {
        before = holding();
    } catch (...) {
        kept_.Swap();
        throw;
    }
    kept_.Swap();
    return FirstHoldingDifference(before, holding(), Of(files_, false, kind)->fileName);
}

bool ReadBack::Compared(SectionKind kind, bool references) {
    said_ = Difference(kind, references);
    if (said_.empty()) return true;
    refused_ = Of(files_, false, kind);
    windowTold_ = true;
    return false;
}

// The project file: read, it must give the names and the description it was written from.
bool ReadBack::ProjectFile() {
    const ReadBackFile* pro = Of(files_, true, SectionKind::kBas);
    if (!pro || !pro->judged) return true;
    clsFiles& names = AppObject().Files();
    const clsFiles written = names;
    const Fixed80 title = ProjectTitle;
    static constexpr std::string clsFiles::*kSectionNames[] = {
        &clsFiles::BASfile, &clsFiles::PATfile, &clsFiles::STFfile, &clsFiles::WQIfile,
        &clsFiles::BRKfile, &clsFiles::XYfile,  &clsFiles::PHFfile, &clsFiles::CONfile};
    for (auto name : kSectionNames) (names.*name).clear();
    {
        // The project file read stays the one the next save writes its lines from.
        const KeptProFileRead kept;
        ReadProFile(SplitTextLines(pro->contents));
    }
    bool same = ProjectTitle.Trimmed() == title.Trimmed();
    for (auto name : kSectionNames) same = same && names.*name == written.*name;
    names = written;
    ProjectTitle = title;
    if (same) {
        ui_.messages.clear();
        return true;
    }
    refused_ = pro;
    said_ = Str(2710);
    return false;
}

bool ReadBack::Read() {
    if (!ProjectFile()) return false;
    // No section file judged (the project dialog's project file alone): none has more to say.
    if (std::none_of(files_.begin(), files_.end(),
                     [](const ReadBackFile& f) { return !f.project && f.judged; }))
        return true;
    const clsFiles& names = AppObject().Files();
    AppObject().Status = 1;
    if (!names.BASfile.empty()) {
        // A network kept as it is on disk is read as the open read it, past the problems it told.
        const ReadBackFile* bas = Of(files_, false, SectionKind::kBas);
        const int32_t r = ReadBasFile(names.BASfile, bas && !bas->judged);
        // Read: also with links of one name (kept, and told at every open) or without a node
        // placed (a network without nodes).
        const bool whole = r == kBasReadOk || r == kBasReadDuplicateLink || r == kBasReadNoCoordinates;
        if (!Outcome(whole, {SectionKind::kBas, SectionKind::kXy})) return false;
        if (!Outcome(!PxyFileIncomplete, {SectionKind::kPxy})) return false;
    }
    if (!names.PATfile.empty() && !Outcome(OpenPatFile() && PatFileLoaded, {SectionKind::kPat})) return false;
    if (!names.STFfile.empty() && !Outcome(OpenStfFile() && ControlsLoaded, {SectionKind::kStf}))
        return false;
    if (!names.WQIfile.empty() && !Outcome(OpenWqiFile() && WqiFileLoaded, {SectionKind::kWqi})) return false;
    if (!names.BRKfile.empty()) {
        // The entries alone: the sections of the network on view stay as they are.
        std::vector<std::string> lines;
        const bool read = ReadSectionFileLines(names.BRKfile, lines, 1661, 1669) && ReadBrkItems(lines);
        if (!Outcome(read, {SectionKind::kBrk})) return false;
    }
    if (!names.PHFfile.empty() && !Outcome(ReadPhfFile(), {SectionKind::kPhf})) return false;
    if (!names.CONfile.empty() && !Outcome(ReadConFile() == 0, {SectionKind::kCon})) return false;
    // What one file names in another, as the calculation looks it up.
    for (const auto& [kind, references] : saved_.references)
        if (!Compared(kind, true)) return false;
    return true;
}

}  // namespace

std::string ReadBackRefusal(const std::string& folder, const std::vector<ReadBackFile>& files) {
    std::vector<SectionReadBack::File> held;
    for (const ReadBackFile& f : files) held.push_back({f.fileName, f.contents});
    std::string refusal;
    {
        ScopedHeadlessUi ui;
        try {
            const SavedHoldings saved = HoldingsOf(files);
            ModelKept kept;
            SectionReadBack source(folder, std::move(held));
            // Read as an open reads: what no reader sets is as an open finds it.
            EraseModelArrays();
            ReadBack back(files, saved, kept, ui);
            if (!back.Read()) {
                const ReadBackFile& f = *back.Refused();
                refusal =
                    StrFilled(back.ReaderRefused() ? 2709 : 2854, {f.fileName}) + "\r\n\r\n" + back.Said();
                if (!back.WindowTold()) refusal += "\r\n\r\n" + Str(WindowsOf(f.project, f.kind));
            }
            kept.PutBack();
        } catch (const std::exception& e) {
            refusal = StrFilled(2709, {AppObject().Files().PROfile}) + "\r\n\r\n" + e.what();
        }
    }
    // The readers' indicator and status were shown to no one: the save's own come back.
    SetProgressVisible(false, Str(1537));
    return refusal;
}

}  // namespace pelmo
