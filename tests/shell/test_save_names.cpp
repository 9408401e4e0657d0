// Name checks of the bitmap and macro file-name dialogs.
#include <gtest/gtest.h>

#include "shell/save_names.h"

using namespace pelmo;

TEST(SaveNames, BitmapNames) {
    struct Case {
        const char* name;
        int32_t refusal;
    };
    // At most eight characters may stand before the dot, so 12345678.bmp passes and one digit more
    // gives 1610. An extension that is missing or is not bmp gives 1611.
    for (const Case& c : {Case{"plan.bmp", 0}, Case{"PLAN.BMP", 0}, Case{"plan.jpg", 1611},
                          Case{"plan", 1611}, Case{"12345678.bmp", 0}, Case{"123456789.bmp", 1610},
                          // The dialog's initial pattern and names with separators are no file names.
                          Case{"*.bmp", 1530}, Case{"pl?n.bmp", 1530}, Case{"../a.bmp", 1530}})
        EXPECT_EQ(CheckBitmapFileName(c.name), c.refusal) << c.name;
}

TEST(SaveNames, MacroNamesAreCompletedByTheState) {
    struct Case {
        const char* name;
        int32_t status;
        const char* result;
        int32_t refusal;
    };
    // A name without extension gets .MCI in state 1, otherwise .MCO, and is first cut to eight
    // characters. That is done for the 12 characters of networkplan1; with 13 the name is left as
    // it is and refused.
    const Case cases[] = {
        {"network", 1, "network.MCI", 0},
        {"network.mci", 1, "network.mci", 0},
        {"network.mco", 1, "network.mco", 1615},
        {"network.mci", 2, "network.mci", 1616},
        {"network", 0, "network.MCO", 0},
        {"networkplan1", 1, "networkp.MCI", 0},
        {"networkplan12", 1, "networkplan12", 1610},
        {"", 1, "", 1618},
        {"my net", 1, "my net.MCI", 1617},
        {"*", 1, "*.MCI", 1520},
        {"a/b.mci", 1, "a/b.mci", 1520},
    };
    for (const Case& c : cases) {
        // The check completes the name in place, so it works on a copy. A refused name may have
        // been changed as well: "my net" comes back with .MCI.
        std::string name = c.name;
        EXPECT_EQ(CheckMacroFileName(name, c.status), c.refusal) << c.name;
        EXPECT_EQ(name, c.result) << c.name;
    }
    EXPECT_EQ(MacroExtension(1), ".MCI");
    EXPECT_EQ(MacroExtension(2), ".MCO");
}
