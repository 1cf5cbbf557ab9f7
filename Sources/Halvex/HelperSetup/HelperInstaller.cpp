#include "Halvex/HelperSetup/HelperInstaller.h"

#include "HalvexCore/HelperProtocol/HelperClient.h"
#include "Platform/RootPrefix.h"

namespace halvex {

const std::string& HelperInstaller::daemonPlist() {
    static const std::string path = RootPrefix::resolve(HelperClient::plistPath);
    return path;
}

}  // namespace halvex
