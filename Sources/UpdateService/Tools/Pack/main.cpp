// Makes signing keys and describes signed archives for the update service's stand-in:
//
//   halvex-update-pack keygen SECRET-KEY-FILE            prints the public key
//   halvex-update-pack pack BUNDLE ARCHIVE               zips the bundle folder
//   halvex-update-pack describe SECRET-KEY-FILE ARCHIVE VERSION BUILD URL [NOTES]
//                                                        prints the archive's description
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/ParseNumber.h"
#include "UpdateService/BundlePacker.h"
#include "UpdateService/UpdateSigner.h"

namespace {

int usage() {
    std::cerr << "usage: halvex-update-pack keygen SECRET-KEY-FILE\n"
                 "       halvex-update-pack pack BUNDLE ARCHIVE\n"
                 "       halvex-update-pack describe SECRET-KEY-FILE ARCHIVE VERSION BUILD URL [NOTES]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 2 && args[0] == "keygen") {
            std::cout << halvex::UpdateSigner::makeKey(args[1]) << "\n";
            return 0;
        }
        if (args.size() == 3 && args[0] == "pack") {
            halvex::packBundle(args[1], args[2]);
            return 0;
        }
        if ((args.size() == 6 || args.size() == 7) && args[0] == "describe") {
            const auto build = halvex::parseNumber<std::int64_t>(args[4]);
            if (!build) return usage();
            const halvex::UpdateSigner signer(args[1]);
            std::cout << signer.describe(args[2], args[3], *build, args[5], args.size() == 7 ? args[6] : "")
                      << "\n";
            return 0;
        }
        return usage();
    } catch (const std::exception& error) {
        std::cerr << "halvex-update-pack: " << error.what() << "\n";
        return 1;
    }
}
