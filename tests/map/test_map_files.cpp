// The map's saved views: the macro file's bytes and every version it reads, the workspace
// file's records, and the geometry of a printed page.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "map/map_macro.h"
#include "map/map_test_util.h"
#include "map/print_layout.h"
#include "map/workspace_file.h"

namespace pelmo {
namespace {

// Checks the bytes of saved map views and the geometry of a printed page. Pack and MacroBytes
// build files in memory without calling the writers, so a layout error shared by a writer and its
// parser cannot cancel itself out. The macro tests go from bytes to a MapMacro, and the fixture
// tests carry it on into the global map state and back. The workspace tests pass the node and link
// counts to the parser, which checks record numbers against them. kSig opens and closes both kinds
// of file. The page tests work on plain numbers and touch no shared state.
constexpr int32_t kSig = 0x2902473B;

// Fields appended by hand, independent of the program's own writer.
struct Pack {
    std::string b;
    template <class T>
    Pack& V(T v) {
        // Copies the value's bytes in the machine's own order, with no padding between fields. The
        // type of v alone decides the width, which is why callers go through L, I, F and D: D(10)
        // appends eight bytes although the literal is an int.
        b.append(reinterpret_cast<const char*>(&v), sizeof v);
        return *this;
    }
    Pack& L(int32_t v) { return V(v); }
    Pack& I(int16_t v) { return V(v); }
    Pack& F(float v) { return V(v); }
    Pack& D(double v) { return V(v); }
    // A fixed-width text field: cut to n characters first, then filled up with blanks. S("j1", 8)
    // gives "j1" and six blanks, and no terminator or length is stored.
    Pack& S(const std::string& s, std::size_t n) {
        std::string f = s.substr(0, n);
        f.resize(n, ' ');
        b += f;
        return *this;
    }
    // Appends n consecutive numbers from base, so a field read from the wrong place shows up as a
    // wrong value. Both forms take four bytes a number: Repeat(9, 1, true) is the floats 1 to 9,
    // Repeat(10, 100) the integers 100 to 109.
    Pack& Repeat(int n, int32_t base, bool single = false) {
        for (int i = 0; i < n; ++i) single ? F(float(base + i)) : L(base + i);
        return *this;
    }
};

// A macro file of any version: 2 nodes and 1 link, node quantity 10, link quantity 2.
std::string MacroBytes(int32_t version, int32_t linkQuantity = 2, int32_t versionField = -1) {
    // From version 2 on, the zoom corners and the map extents are doubles; before that they are
    // floats. The aspect ratio is a double in all versions.
    const bool doubles = version >= 2;
    // The width of a name field grows with the version. With the four-byte flags after it, a node
    // or link record takes 12, 16 or 20 bytes.
    const std::size_t name = version == 0 ? 8 : version == 1 ? 12 : 16;
    Pack p;
    // A negative versionField means "write the version itself". Another value lets the layout and
    // the stored number differ, as for the version 1 layout stored as 800.
    p.L(kSig).L(versionField < 0 ? version : versionField).L(2).L(1);
    if (doubles)
        p.D(10).D(20).D(60).D(80);
    else
        p.F(10).F(20).F(60).F(80);
    p.L(10).L(linkQuantity);
    p.Repeat(9, 1, true).Repeat(10, 100).Repeat(9, 11, true).Repeat(10, 200).Repeat(30, 1000);
    p.L(3).L(6);
    // The two statistics settings exist in version 3 alone, like the font field after the records.
    if (version == 3) p.L(2).L(0);
    // The legend switches are 16-bit, with -1 for shown, so the doubles after them do not start on
    // a multiple of eight.
    p.I(-1).I(0);
    if (doubles)
        p.D(0).D(100).D(-5).D(95).D(1.5);
    else
        p.F(1).F(2).F(3).F(4).D(1.5);
    // Two node records followed by one link record. The lower-case names and the unknown "NOPE"
    // are there for the matching done when the macro is applied.
    p.S("j1", name).L(7).S("NOPE", name).L(9).S("p1", name).L(5);
    if (version == 3) p.S("Arial", 40).F(10);
    p.L(kSig);
    return p.b;
}

TEST(MacroFile, WriterMatchesTheLayoutByteForByte) {
    MapMacro m;
    m.zoomX1 = 1;
    m.zoomY1 = 2;
    m.zoomX2 = 3;
    m.zoomY2 = 4;
    m.nodeQuantity = 10;
    m.linkQuantity = 7;
    // The comma joins both assignments into one statement, so the loop without braces fills both
    // tables.
    for (int i = 0; i < 9; ++i)
        m.nodeLimits[std::size_t(i)] = float(1 + i), m.linkLimits[std::size_t(i)] = float(11 + i);
    for (int i = 0; i < 10; ++i)
        m.nodeColors[std::size_t(i)] = 100 + i, m.linkColors[std::size_t(i)] = 200 + i;
    for (int i = 0; i < 30; ++i) m.options[std::size_t(i)] = 1000 + i;
    m.nodeParamChoice = 3;
    m.linkParamChoice = 6;
    m.nodeStatMode = 2;
    m.nodeLegendShown = -1;
    m.xmin = 0, m.xmax = 100, m.ymin = -5, m.ymax = 95, m.aspect = 1.5;
    // The second name has 21 characters and its field 16, so the expected bytes hold
    // "A_NAME_LONGER_TH".
    m.nodes = {{"J1", 7}, {"A_NAME_LONGER_THAN_16", 9}};
    m.links = {{"P1", 5}};
    m.fontName = "Arial";
    m.fontSize = 10;
    const std::string bytes = MacroFileBytes(m);

    Pack p;
    p.L(kSig).L(3).L(2).L(1).D(1).D(2).D(3).D(4).L(10).L(7);
    p.Repeat(9, 1, true).Repeat(10, 100).Repeat(9, 11, true).Repeat(10, 200).Repeat(30, 1000);
    p.L(3).L(6).L(2).L(0).I(-1).I(0).D(0).D(100).D(-5).D(95).D(1.5);
    p.S("J1", 16).L(7).S("A_NAME_LONGER_TH", 16).L(9).S("P1", 16).L(5).S("Arial", 40).F(10).L(kSig);
    // The fixed part is 436 bytes and each of the three records 20. An ASSERT, because substr(492)
    // below would throw on a shorter string.
    ASSERT_EQ(bytes.size(), 496u);  // 436 + 20 x 3
    EXPECT_EQ(bytes, p.b);
    // The closing signature, lowest byte first, which pins the byte order of the file as well.
    EXPECT_EQ(bytes.substr(492), std::string("\x3B\x47\x02\x29", 4));
    // Offset 344 follows from 16 bytes of header, 32 of zoom corners, 8 of quantities, 152 of
    // limits and colours, 120 of options and 16 of choices and statistics settings.
    EXPECT_EQ(bytes.substr(344, 2), std::string("\xFF\xFF", 2));  // node legend shown
}

TEST(MacroFile, ReadsEveryVersion) {
    struct Case {
        int32_t version, field;
        std::size_t size;
        const char* firstName;
    } cases[] = {{0, 0, 352 + 12 * 3, "j1      "},
                 {1, 1, 352 + 16 * 3, "j1          "},
                 {1, 800, 352 + 16 * 3, "j1          "},
                 {2, 2, 384 + 20 * 3, "j1              "},
                 {3, 3, 436 + 20 * 3, "j1              "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const std::string bytes = MacroBytes(c.version, 2, c.field);
        // Guards the test's own builder: the parser derives the expected length from the version
        // and the counts, so a wrongly built file would be refused for the wrong reason.
        ASSERT_EQ(bytes.size(), c.size);
        MapMacro m;
        ASSERT_EQ(ParseMacroFile(bytes, false, m), MacroRead::Read);
        // The stored 800 comes back as 1: m.version tells the layout that was read, not the number
        // in the file.
        EXPECT_EQ(m.version, c.version);
        EXPECT_EQ(m.zoomX1, 10);
        EXPECT_EQ(m.zoomY2, 80);
        EXPECT_EQ(m.nodeQuantity, 10);
        EXPECT_EQ(m.linkQuantity, 2);
        EXPECT_EQ(m.nodeLimits[8], 9.f);
        EXPECT_EQ(m.linkColors[9], 209);
        EXPECT_EQ(m.options[29], 1029);
        EXPECT_EQ(m.linkParamChoice, 6);
        // A setting the version does not store comes back as 0, and the font name below as an
        // empty string.
        EXPECT_EQ(m.nodeStatMode, c.version == 3 ? 2 : 0);
        EXPECT_EQ(m.nodeLegendShown, -1);
        EXPECT_EQ(m.aspect, 1.5);
        // The older layouts carry the floats 1, 2, 3, 4 as extents, of which the second is xmax.
        EXPECT_EQ(m.xmax, c.version >= 2 ? 100 : 2);
        ASSERT_EQ(m.nodes.size(), 2u);
        ASSERT_EQ(m.links.size(), 1u);
        // Names keep the blanks of their field, whose width depends on the version. Whoever looks
        // them up has to allow for that; the font name is handed over without its blanks.
        EXPECT_EQ(m.nodes[0].name, c.firstName);
        EXPECT_EQ(m.links[0].flags, 5);
        EXPECT_EQ(m.fontName, c.version == 3 ? "Arial" : "");
    }
}

TEST(MacroFile, RefusesWhatItCannotRead) {
    const std::string good = MacroBytes(3);
    // Takes the file by value, so calls can be nested to change both signatures while the good
    // file stays as it is. The offsets used are 0 for the signature, 4 for the version, 8 and 12
    // for the counts, 48 and 52 for the quantities.
    auto withLong = [](std::string b, std::size_t at, int32_t v) {
        std::memcpy(&b[at], &v, 4);
        return b;
    };
    const int32_t old = kOlderMapFileSignature;
    const std::string size = std::to_string(good.size());
    struct Case {
        const char* what;
        std::string bytes;
        bool older;
        MacroRead expected;
        std::string why;  // the reason the message gives
    } cases[] = {
        {"older signature, older formats accepted", withLong(withLong(good, 0, old), good.size() - 4, old),
         true, MacroRead::OlderRelease, ""},
        {"older signature", withLong(withLong(good, 0, old), good.size() - 4, old), false, MacroRead::Invalid,
         "it does not begin and end with the signature of a map macro"},
        {"older signature at the start only", withLong(good, 0, old), true, MacroRead::OlderRelease, ""},
        {"neither signature at the start", withLong(good, 0, 12345), false, MacroRead::Invalid,
         "it does not begin and end with the signature of a map macro"},
        {"unknown version", withLong(good, 4, 5), false, MacroRead::Invalid,
         "its version 5 is not known (0 to 3 are read)"},
        {"negative version", withLong(good, 4, -1), false, MacroRead::Invalid,
         "its version -1 is not known (0 to 3 are read)"},
        {"shorter than a signature", std::string("\x3B\x47\x02", 3), false, MacroRead::Invalid,
         "the file is too short for a map macro (3 bytes)"},
        {"only the signatures", withLong(std::string(8, '\0'), 0, kSig), false, MacroRead::Invalid,
         "it does not begin and end with the signature of a map macro"},
        {"one record short", good.substr(0, 388 + 20) + good.substr(good.size() - 48), false,
         MacroRead::Invalid,
         "it names 2 nodes and 1 links, which its " + std::to_string(good.size() - 40) +
             " bytes do not hold"},
        {"one byte more", good.substr(0, good.size() - 4) + " " + good.substr(good.size() - 4), false,
         MacroRead::Invalid,
         "it names 2 nodes and 1 links, which its " + std::to_string(good.size() + 1) + " bytes do not hold"},
        {"node count beyond the file", withLong(good, 8, 100000000), false, MacroRead::Invalid,
         "it names 100000000 nodes and 1 links, which its " + size + " bytes do not hold"},
        {"negative link count", withLong(good, 12, -1), false, MacroRead::Invalid,
         "it names 2 nodes and -1 links, which its " + size + " bytes do not hold"},
        {"node quantity 16", withLong(good, 48, 16), false, MacroRead::OutOfRange,
         "its quantities (nodes 16, links 2) are outside their ranges"},
        {"link quantity 8", withLong(good, 52, 8), false, MacroRead::OutOfRange,
         "its quantities (nodes 10, links 8) are outside their ranges"},
    };
    for (const Case& c : cases) {
        MapMacro m;
        // A marker no test file contains (theirs is 10 or 16), so a parser that fills its result
        // before it has finished checking is caught.
        m.nodeQuantity = 42;
        std::string why;
        EXPECT_EQ(ParseMacroFile(c.bytes, c.older, m, &why), c.expected) << c.what;
        EXPECT_EQ(why, c.why) << c.what;
        EXPECT_EQ(m.nodeQuantity, 42) << c.what;  // nothing handed over
    }
    // The reverse-flow quantity the writer stores is read back.
    MapMacro m;
    // 7 is the highest link quantity accepted; the table above has 8 refused.
    EXPECT_EQ(ParseMacroFile(MacroBytes(3, 7), false, m), MacroRead::Read);
    EXPECT_EQ(m.linkQuantity, 7);
    // An old zoom corner without a value counts as 0.
    std::string v1 = MacroBytes(1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // In version 1 the first zoom corner is a float directly after the four header integers, at
    // offset 16.
    std::memcpy(&v1[16], &nan, 4);
    ASSERT_EQ(ParseMacroFile(v1, false, m), MacroRead::Read);
    EXPECT_EQ(m.zoomX1, 0);
}

class MacroApplyTest : public test::ModelTest {
protected:
    // The base class sets up first, then the fixture network is loaded, and the display globals
    // are saved before a test body can change them.
    void SetUp() override {
        test::ModelTest::SetUp();
        test::SetMapFixture();
        options_ = MapOptionFlags;
        font_ = MapFontName;
        size_ = MapFontSize;
    }
    // The map's display state outlives the model: the next tests find it as it was.
    void TearDown() override {
        // Options and font go back to their saved values, while the statistics modes and the
        // aspect ratio are set to fixed ones. The base class tears down last.
        MapOptionFlags = options_;
        MapFontName = font_;
        MapFontSize = size_;
        NodeStatMode = LinkStatMode = 0;
        MapAspectRatio = 1;
        test::ModelTest::TearDown();
    }
    VArray<int32_t> options_;
    std::string font_;
    float size_ = 0;
};

TEST_F(MacroApplyTest, NamesMatchWithoutCaseAndUnknownOnesAreSkipped) {
    // Node 2 has no record in the file, so this value must survive: applying a macro changes the
    // flags of the elements it names and does not clear the rest.
    NodeInfoFlags(2) = 44;
    const double extents[4] = {MapXMin, MapXMax, MapYMin, MapYMax};
    MapMacro m;
    ASSERT_EQ(ParseMacroFile(MacroBytes(1), false, m), MacroRead::Read);
    // Replaces the valid 1.5 from the file, so the bounds are tested in ApplyMapMacro and not in
    // the parser.
    m.aspect = 150;
    ApplyMapMacro(m);
    EXPECT_EQ(NodeInfoFlags(1), 7);   // "j1" is J1
    EXPECT_EQ(NodeInfoFlags(2), 44);  // not in the file
    EXPECT_EQ(LinkInfoFlags(1), 5);   // "p1" is P1, read after the unknown "NOPE"
    EXPECT_EQ(NodeMapParameter, 10);
    EXPECT_EQ(NodeClassLimits(9, 10), 9.f);
    EXPECT_EQ(LinkLegendColors(0), 200);
    EXPECT_EQ(MapOptionFlags(29), 1029);
    EXPECT_EQ(MapAspectRatio, 1);  // out of bounds
    m.aspect = 0;                  // as the project's settings: no ratio is 1 (else no page)
    ApplyMapMacro(m);
    EXPECT_EQ(MapAspectRatio, 1);
    // A version 1 file leaves the extents alone.
    EXPECT_EQ(MapXMin, extents[0]);
    // Version 1 does carry extents, 1 to 4 here, and the parser hands them over; it is the
    // applying step that ignores them.
    EXPECT_EQ(MapYMax, extents[3]);

    MapFontSize = 9;
    ASSERT_EQ(ParseMacroFile(MacroBytes(3), false, m), MacroRead::Read);
    // The file stores size 10. Overwriting it with 0 after parsing tests the fallback to the
    // current size, 9.
    m.fontSize = 0;
    ApplyMapMacro(m);
    EXPECT_EQ(MapFontSize, 9.f);  // a stored 0 keeps the size
    EXPECT_EQ(MapFontName, "Arial");
    EXPECT_EQ(MapXMax, 100);
    EXPECT_EQ(MapAspectRatio, 1.5);
    EXPECT_EQ(NodeStatMode, 2);
}

TEST_F(MacroApplyTest, CurrentMacroRoundTrips) {
    NodeInfoFlags(3) = 0x11;
    LinkInfoFlags(2) = 0x4;
    LinkMapParameter = 7;
    LinkClassLimits(4, 7) = 2.5f;
    MapFontSize = 11;
    const MapMacro before = CurrentMapMacro(-1, 0);
    MapMacro read;
    ASSERT_EQ(ParseMacroFile(MacroFileBytes(before), false, read), MacroRead::Read);
    // Cleared between writing and applying, so the values checked below can have come from the
    // file alone.
    NodeInfoFlags(3) = 0;
    LinkInfoFlags(2) = 0;
    LinkClassLimits(4, 7) = 0;
    ApplyMapMacro(read);
    EXPECT_EQ(NodeInfoFlags(3), 0x11);
    EXPECT_EQ(LinkInfoFlags(2), 0x4);
    EXPECT_EQ(LinkMapParameter, 7);
    EXPECT_EQ(LinkClassLimits(4, 7), 2.5f);
    EXPECT_EQ(MapFontSize, 11.f);
}

// The extension is replaced when the file name itself has one; a dot in a folder name or at the
// very end does not count. Status 1 gives .wci and status 2 .wco.
TEST(MacroFile, WorkspaceNameBesideTheMacro) {
    struct Case {
        const char* macro;
        int32_t status;
        const char* workspace;
    } cases[] = {{"C:\\Nets\\Town.mci", 1, "C:\\Nets\\Town.wci"},
                 {"/nets/Town.mco", 2, "/nets/Town.wco"},
                 {"/nets.d/Town", 1, "/nets.d/Town.wci"},
                 {"/nets/Town.", 1, "/nets/Town..wci"},
                 {"/nets/a.b.mci", 1, "/nets/a.b.wci"}};
    for (const Case& c : cases) EXPECT_EQ(WorkspaceFileNameFor(c.macro, c.status), c.workspace) << c.macro;
}

// ---------------------------------------------------------------------------------------

WorkspaceRecord MapRecord(int32_t state) {
    WorkspaceRecord r;
    r.kind = WorkspaceRecord::Map;
    r.placement = {state, 15, 30, 4500, 6000};
    return r;
}

WorkspaceRecord SeriesRecord() {
    WorkspaceRecord r;
    r.kind = WorkspaceRecord::Graph;
    r.graphKind = 3;
    r.parameter = 6;
    r.items = {2, 1};
    r.placement = {1, 1, 2, 3, 4};
    r.caption = "Pressure";
    r.xAxis = {"Time", 0, 24, 2, -1};
    r.yAxis = {"m", 10, 50, 5, 0};
    return r;
}

TEST(WorkspaceFile, RecordSizesAndRoundTrip) {
    Workspace ws;
    ws.records = {MapRecord(0)};
    // 8 bytes of signature and version, 24 for the map (its kind, the window state and four
    // floats) and 4 for the closing signature.
    EXPECT_EQ(WorkspaceFileBytes(ws).size(), 36u);
    ws.records.push_back(SeriesRecord());
    // Of the 216 bytes, 44 are the kind, graph kind, parameter, item count, two items and the
    // placement; the caption and both axes take the other 172. A further item would add four.
    EXPECT_EQ(WorkspaceFileBytes(ws).size(), 36u + 216u);
    WorkspaceRecord demand;
    demand.kind = WorkspaceRecord::Graph;
    demand.graphKind = 8;
    demand.item = 3;
    ws.records.push_back(demand);
    // A graph of a single item has no count, caption or axes: kind, graph kind, item and a 20-byte
    // placement make 32 bytes.
    EXPECT_EQ(WorkspaceFileBytes(ws).size(), 36u + 216u + 32u);
    WorkspaceRecord curve = demand;
    curve.graphKind = 7;
    curve.item = 1;
    ws.records.push_back(curve);
    // A table without a type chosen still carries its setting, so the records after it
    // stay aligned.
    for (int32_t type : {-1, 0, 2, 4}) {
        WorkspaceRecord table;
        table.kind = WorkspaceRecord::Table;
        table.tableType = type;
        table.setting = 5 + type;
        table.placement = {2, 0, 0, 100, 200};
        ws.records.push_back(table);
    }
    // A last record of a known kind: if a table were read too short or too long, this one would
    // come out wrong or be lost.
    ws.records.push_back(MapRecord(2));
    Workspace read;
    int32_t error = -1;
    // 5 and 3 are the numbers of nodes and links in the network; item numbers are checked against
    // them, counting from 1.
    ASSERT_EQ(ParseWorkspaceFile(WorkspaceFileBytes(ws), 5, 3, read, error), WorkspaceRead::Read);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(read.version, 4);
    EXPECT_EQ(read.records, ws.records);
}

TEST(WorkspaceFile, OlderVersionsAndUnknownKinds) {
    for (int32_t version : {2, 3}) {
        Pack p;
        p.L(kSig).L(version);
        // These versions store no window state, so the placement is four floats and the state is
        // read as 0.
        p.L(1).F(15).F(30).F(45).F(60);                       // map, 16-byte placement
        // Just the kind is skipped, four bytes, because the length of an unknown record cannot be
        // known. Reading goes on with the next integer as a kind.
        p.L(5);                                               // an unknown kind: passed over
        p.L(2).L(4).L(2).L(2).L(1).L(2).F(1).F(2).F(3).F(4);  // link series, no caption or axes
        p.L(3).L(2).L(7).F(5).F(6).F(7).F(8);                 // table of type 2
        p.L(kSig);
        p.L(99);  // after the closing signature: not read
        Workspace ws;
        int32_t error = 0;
        ASSERT_EQ(ParseWorkspaceFile(p.b, 5, 3, ws, error), WorkspaceRead::Read) << version;
        ASSERT_EQ(ws.records.size(), 3u);
        EXPECT_EQ(ws.records[0].placement, (WorkspacePlacement{0, 15, 30, 45, 60}));
        EXPECT_EQ(ws.records[1].items, (std::vector<int32_t>{1, 2}));
        EXPECT_EQ(ws.records[1].parameter, 2);
        EXPECT_EQ(ws.records[1].placement.width, 4.f);
        EXPECT_EQ(ws.records[2].setting, 7);
    }
}

TEST(WorkspaceFile, DamagedFilesStopWhereTheFaultIs) {
    // A valid start with one complete map record, so the damage always lies in the second record
    // and the first must still be delivered. The lambda returns a copy of the Pack, not a
    // reference to the temporary, so more fields can be chained on.
    auto header = [] { return Pack().L(kSig).L(4).L(1).L(0).F(1).F(2).F(3).F(4); };
    struct Case {
        const char* what;
        std::string bytes;
        WorkspaceRead expected;
        int32_t error;
        std::size_t records;
    } cases[] = {
        {"wrong signature", Pack().L(1).L(4).L(1).b, WorkspaceRead::NotWorkspace, 0, 0},
        {"version 5", Pack().L(kSig).L(5).L(1).b, WorkspaceRead::NotWorkspace, 0, 0},
        {"version 1", Pack().L(kSig).L(1).b, WorkspaceRead::NotWorkspace, 0, 0},
        {"too short for a version", Pack().L(kSig).b, WorkspaceRead::NotWorkspace, 0, 0},
        {"no closing signature", header().b, WorkspaceRead::Read, 0, 1},
        {"placement cut short", header().L(1).L(0).F(1).b, WorkspaceRead::Damaged, 62, 1},
        {"node number 0", header().L(2).L(3).L(6).L(1).L(0).b, WorkspaceRead::Damaged, 9, 1},
        {"node number beyond the network", header().L(2).L(3).L(6).L(1).L(6).b, WorkspaceRead::Damaged, 9, 1},
        {"link number beyond the network", header().L(2).L(4).L(6).L(1).L(4).b, WorkspaceRead::Damaged, 9, 1},
        {"demand graph of node 9", header().L(2).L(8).L(9).b, WorkspaceRead::Damaged, 9, 1},
        {"one node twice", header().L(2).L(3).L(6).L(2).L(1).L(1).b, WorkspaceRead::Damaged, 457, 1},
        {"a count the file cannot hold", header().L(2).L(3).L(6).L(2000000000).L(1).b, WorkspaceRead::Damaged,
         62, 1},
        {"negative count", header().L(2).L(3).L(6).L(-1).b, WorkspaceRead::Damaged, 62, 1},
        {"caption cut short", header().L(2).L(3).L(6).L(0).L(0).F(0).F(0).F(0).F(0).S("x", 20).b,
         WorkspaceRead::Damaged, 62, 1},
    };
    for (const Case& c : cases) {
        Workspace ws;
        int32_t error = -1;
        // A file that ends between two records counts as read even without its closing signature;
        // one that ends inside a record is damaged.
        EXPECT_EQ(ParseWorkspaceFile(c.bytes, 5, 3, ws, error), c.expected) << c.what;
        // The code tells the kinds of damage apart: 62 when the data runs out or a count is
        // impossible, 9 for an item number outside the network, 457 for a repeated item. Starting
        // from -1 shows that 0 is really stored in the other cases.
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(ws.records.size(), c.records) << c.what;
    }
}

// ---------------------------------------------------------------------------------------

TEST(PrintPage, WorkedExampleAndATallView) {
    struct Case {
        MapWindow view;
        MapWindow area, page;
    } cases[] = {
        // 8 x 10 inches, margins 0.1: the view is widened upwards and downwards.
        {{0, 1000, 0, 1000}, {0, 1000, -125, 1125}, {-125, 1125, -281.25, 1281.25}},
        // Twice as high as wide: the height is kept and the area widened on both sides.
        {{0, 500, 0, 1000}, {-150, 650, 0, 1000}, {-250, 750, -125, 1125}},
    };
    for (const Case& c : cases) {
        PrintPage g;
        // The margins are fractions of the paper, leaving 6.4 by 8 inches. In the first case 1000
        // units across 6.4 inches give 0.0064 inch a unit, so the area is 8 / 0.0064 = 1250 units
        // high and the page 1250 by 1562.5. In the second the height decides: 0.008 inch a unit,
        // and an area 800 wide centred on 250.
        ASSERT_TRUE(ComputePrintPage(c.view, 8, 10, 0.1, 0.1, 0.1, 0.1, 1, g));
        for (auto [got, want] : {std::pair{g.area, c.area}, std::pair{g.page, c.page}}) {
            EXPECT_DOUBLE_EQ(got.xmin, want.xmin);
            EXPECT_DOUBLE_EQ(got.xmax, want.xmax);
            EXPECT_DOUBLE_EQ(got.ymin, want.ymin);
            EXPECT_DOUBLE_EQ(got.ymax, want.ymax);
        }
        EXPECT_DOUBLE_EQ(g.centreX, (c.area.xmin + c.area.xmax) / 2);
    }
    // One map unit is 0.0064 inch both ways: the frame's top stands 1.8 inches below the
    // top of the printable area.
    PrintPage g;
    ASSERT_TRUE(ComputePrintPage({0, 1000, 0, 1000}, 8, 10, 0.1, 0.1, 0.1, 0.1, 1, g));
    // The page ends 281.25 units above the frame, and 281.25 x 0.0064 = 1.8: one inch of margin
    // and 0.8 inch from widening the view.
    EXPECT_NEAR((g.page.ymax - 1000) * 10 / (g.page.ymax - g.page.ymin), 1.8, 1e-12);
    // Margins that leave no room give no page.
    EXPECT_FALSE(ComputePrintPage({0, 1000, 0, 1000}, 8, 10, 0.5, 0.5, 0.1, 0.1, 1, g));
    // Two opposite margins that add up to exactly 1 are already refused, since nothing printable
    // is left between them.
    EXPECT_FALSE(ComputePrintPage({0, 1000, 0, 1000}, 8, 10, 0.1, 0.1, 0.6, 0.4, 1, g));
    // A view without width or height has no scale to compute, so it is refused as well.
    EXPECT_FALSE(ComputePrintPage({0, 0, 0, 0}, 8, 10, 0.1, 0.1, 0.1, 0.1, 1, g));
}

TEST(PrintPage, LegendsArePlacedInsideTheFrameAndApart) {
    const MapWindow frame{0, 1000, 0, 1000};
    struct Case {
        const char* what;
        std::vector<MapWindow> wanted, placed;
    } cases[] = {
        {"inside and apart: left where they are",
         {{10, 110, 700, 990}, {10, 110, 380, 670}},
         {{10, 110, 700, 990}, {10, 110, 380, 670}}},
        {"past the right and bottom edges: moved in", {{950, 1050, -50, 250}}, {{900, 1000, 0, 300}}},
        {"the second over the first: below it",
         {{10, 110, 700, 990}, {10, 110, 500, 790}},
         {{10, 110, 700, 990}, {10, 110, 400, 690}}},
        {"no room below: to its right",
         {{10, 110, 300, 990}, {10, 110, 200, 590}},
         {{10, 110, 300, 990}, {120, 220, 200, 590}}},
        {"no room below or right: above",
         {{890, 1000, 10, 300}, {890, 1000, 10, 300}},
         {{890, 1000, 10, 300}, {890, 1000, 310, 600}}},
        {"larger than the frame: its top left corner at the frame's",
         {{500, 1700, -900, 900}},
         {{0, 1200, -800, 1000}}},
    };
    for (const Case& c : cases) {
        // The last argument is the gap kept between legends. Below the first, a legend starts at
        // 700 - 10 = 690 and, being 290 high, ends at 400. One 390 high under a bottom edge at 300
        // would reach -100, so it goes right, to 110 + 10 = 120, at its own height. Sizes are kept
        // throughout, even for a legend larger than the frame.
        const std::vector<MapWindow> placed = PlaceLegends(frame, c.wanted, 10);
        ASSERT_EQ(placed.size(), c.placed.size()) << c.what;
        for (std::size_t i = 0; i < placed.size(); ++i)
            EXPECT_EQ(placed[i], c.placed[i]) << c.what << " " << i;
    }
}

}  // namespace
}  // namespace pelmo
