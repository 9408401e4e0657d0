#pragma once
// The application object and its two children: the calculation and input settings and the
// project's file names. They hold values only; checks, defaults and file handling belong
// to their users. AppObject() always yields an object, and so do its Settings() and
// Files(): an absent child is created on first read.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/varray.h"

namespace pelmo {

class clsSettings {
public:
    bool SaveSummary = false;  // offer to save the previous engine summary before a run
    bool SaveHBI = false;      // keep the engine's hydraulics file after a run
    int32_t StatusInfo = 0;    // report level of the engine run
    int32_t Qualflag = 0;      // 0 none, 1 chemical, 2 age, 3 trace
    int32_t NumIter = 0;       // maximum hydraulic iterations
    float Qacc = 0;            // flow accuracy
    float Hacc = 0;            // head accuracy
    int32_t QUnits = 0;        // flow-unit code (3: m3/h)
    int32_t HUnits = 0;        // 0 pressures in kPa, 1 in metres head
    std::string Editor;        // external text editor program
    std::string PrefixNode;    // prefix of new node names
    std::string PrefixLink;    // prefix of new link names
    int16_t DefNumCons = 0;    // default consumption categories of a new node
    float DefDiameter = 0;     // default diameter of a new link (mm)
    float DefRoughness = 0;    // default wall roughness of a new link
    float DefElevation = 0;    // default ground level of a new node
    bool CheckInput = false;   // check the input after a project is read
};

class clsFiles {
public:
    std::string OUTfile;  // the engine's results file
    std::string XYfile;
    std::string WQIfile;
    std::string STFfile;
    std::string RPTfile;  // the engine's report file
    std::string PROfile;
    std::string PHFfile;
    std::string PATfile;
    std::string HBIfile;  // the engine's hydraulics file
    std::string CONfile;
    std::string BRKfile;
    std::string BASfile;
    std::string ASCfile;

    // The project folder, always ending in "/" when not empty: a value without it gets
    // one appended; empty text stays empty.
    const std::string& Path() const { return path_; }
    void SetPath(const std::string& path);

private:
    std::string path_;
};

class clsPelmo {
public:
    clsPelmo();

    clsSettings& Settings();
    // KEEP-UNUSED: tests set up the settings object with it.
    void SetSettings(std::shared_ptr<clsSettings> settings) { settings_ = std::move(settings); }
    clsFiles& Files();
    // KEEP-UNUSED: tests set up the files object with it.
    void SetFiles(std::shared_ptr<clsFiles> files) { files_ = std::move(files); }

    bool InputChanged = false;  // unused: ProjectModified carries input changes
    std::string Title;          // unused: the project title is ProjectTitle
    bool Runflag = false;       // results of a calculation are available
    bool Warnflag = false;      // the results header's warning indicator was 1
    int32_t Status = 0;         // 0 nothing loaded, 1 a project, 2 a results file
    std::string Name;           // display name: title of every message box

private:
    std::shared_ptr<clsSettings> settings_;
    std::shared_ptr<clsFiles> files_;
};

// The one application object, created on first use.
clsPelmo& AppObject();
// Replaces the application object by a new one (start of a test, end of the program).
void ResetAppObject();

// Fills the settings from the per-user configuration file (pelmo.cfg), each missing key
// taking its default: the switches are on only when their number is 1, the default
// category count outside 0..5 reads as 0, a diameter or roughness of 0 or less as 100 or
// 0.1. Qualflag is left alone; QUnits becomes 3 and HUnits follows Density (0 when it is
// exactly 9.81, else 1).
void LoadSettingsFromConfig(clsSettings& settings);

// The other defaults that clearing the model loads from pelmo.cfg.
extern int32_t EnginePageSize;   // lines per page of the engine's report ("PageSize", 55)
extern std::string MapFontName;  // the map's label font ("FontType", "MS Sans Serif")
extern float MapFontSize;        // ("FontSize", 8.25; 1 to kMostFontSize points)
// The largest map font the settings file may give: one the map can draw its labels with.
inline constexpr double kMostFontSize = 500;
// Decimals shown per quantity: nodes 0..5, links 0..7 ("NodeValuePrecision" and
// "LinkValuePrecision", "Param<i>", 2).
extern VArray<int16_t> NodeParamDecimals, LinkParamDecimals;
// What the editors offer for a new link and a new node, copied from the settings.
extern float DefaultDiameter, DefaultRoughness, DefaultMinorLoss, DefaultElevation;
extern int32_t DefaultNumConsumers;
// The head-loss formula code DefaultRoughness was entered under (1, Darcy-Weisbach in mm,
// for the settings' value): a kept roughness is offered only under a formula of its kind.
extern int32_t DefaultRoughnessFormula;

// Loads the application object's settings (LoadSettingsFromConfig) and the defaults above
// from pelmo.cfg, as clearing the model does.
void LoadConfigDefaults();

// The name of the per-user configuration file.
inline constexpr const char* kConfigFileName = "pelmo.cfg";

}  // namespace pelmo
