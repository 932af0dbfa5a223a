// --version and --help: which command lines ask for them (the editor's own command words and switches do
// not), and what they print. tests/install/check-installation runs them in the built program without a display.
#include "editor/app/program_information.h"
#include "program_version.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zord {
namespace {

InformationRequest requestOf(std::vector<const char*> parameters) {
    parameters.insert(parameters.begin(), "zord");
    return informationRequest(static_cast<int>(parameters.size()), parameters.data());
}

TEST(ProgramInformation, OnlyTheWholeGnuOptionsAskAndTheFirstOneDecides) {
    struct Case {
        std::vector<const char*> parameters;
        InformationRequest expected;
    } cases[] = {
        {{}, InformationRequest::None},
        {{"--version"}, InformationRequest::Version},
        {{"--help"}, InformationRequest::Help},
        {{"A", "levels.gsr", "--help"}, InformationRequest::Help},
        {{"--help", "--version"}, InformationRequest::Help},
        {{"--version", "--help"}, InformationRequest::Version},
        {{"-h"}, InformationRequest::Help},
        {{"T", "levels.gsr", "-h"}, InformationRequest::Help},
        {{"-H"}, InformationRequest::None},
        {{"levels.gsr", "-hue"}, InformationRequest::None},
        // The editor's own help switch and command word open the help topic, not this text.
        {{"-?"}, InformationRequest::None},
        {{"?"}, InformationRequest::None},
        {{"/help"}, InformationRequest::None},
        {{"--Help"}, InformationRequest::None},
        {{"--versions"}, InformationRequest::None},
        {{"levels.gsr", "-P--help"}, InformationRequest::None},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const char* p : c.parameters) line += std::string(p) + ' ';
        EXPECT_EQ(requestOf(c.parameters), c.expected) << line;
    }
}

TEST(ProgramInformation, VersionLineAndUsageNameTheProgramAndEveryCommandWord) {
    const std::string version = informationText(InformationRequest::Version);
    EXPECT_EQ(version.substr(0, version.find('\n')), std::string("zord ") + version::kText);

    const std::string help = informationText(InformationRequest::Help);
    EXPECT_EQ(help.rfind("Usage: zord ", 0), 0u);
    for (const char* word : {"  O PACKAGE", "  N PACKAGE", "  A PACKAGE", "  E PACKAGE", "  X PACKAGE", "  T PACKAGE", "  L PACKAGE", "  S ", "  ? ",
                             "-PPASSWORD", "-PROJ", "-PACK", "-@LIST", "-h, --help", "--version"}) {
        EXPECT_NE(help.find(word), std::string::npos) << word;
    }
    EXPECT_TRUE(informationText(InformationRequest::None).empty());
}

}  // namespace
}  // namespace zord
