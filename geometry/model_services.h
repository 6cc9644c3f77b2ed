#pragma once
// What the molecule model asks of the layers above it, installed once at start by every program
// that holds molecules (Quorvex and each tool that links the model): the InChI binding behind the
// model's key and stereo requests. Without it a key request raises, and wedges are left as drawn
// where the library would have judged them. Vardolin and make-sdr hold no molecules.

namespace geometry {

void installModelServices();

}  // namespace geometry
