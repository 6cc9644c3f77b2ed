#pragma once
// The picture files of a reaction base written by make-sdr: reaction schemes and structures as
// Enhanced Metafiles, bibliography pages as JPEG. make-sdr decides which files a base has and
// what each shows; drawing them is the picture layer's job, behind this one function.
#include <filesystem>
#include <string>

namespace tools {

enum class SdrPictureKind {
    ReactionScheme,  // .emf; description: the equation, e.g. "C6H6 + Br2 = C6H5Br + HBr"
    Structure,       // .emf; description: the structure's name, then "\n" and its formula when known
    PagePicture,     // .jpg; description: the bibliographic text of the page
};

struct SdrPicture {
    std::filesystem::path file;  // the full path to write (folders exist already)
    SdrPictureKind kind = SdrPictureKind::Structure;
    std::string description;  // UTF-8
};

// Writes the picture file atomically; returns false when this build cannot draw pictures (the
// base then names files that are not there, and the card shows no picture for them).
bool writeSdrPicture(const SdrPicture& picture);

}  // namespace tools
