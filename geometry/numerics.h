#pragma once
// Dense vectors and matrices of doubles, the singular value decomposition and the least-squares solve
// built on it: the numerics behind the template geometry fit (geometry/layout/template_fitting.h).
//
// Routines work on the index range Lb..Ub of arrays allocated with Ub + 1 entries. They raise nothing:
// the decomposition, the one that can fail, returns how it went.
#include <vector>

namespace geometry {

using TVector = std::vector<double>;
using TMatrix = std::vector<TVector>;  // rows

// The tolerance IsNearZero takes for a negative Eps: 2^-55.
inline constexpr double kMachineEpsilon = 2.7755575615628914e-17;

// Ub < 0 empties V; otherwise V gets Ub + 1 entries (zeros).
void AllocVector(TVector& V, int Ub);
// Either bound below 0 empties A; otherwise Ub1 + 1 rows of Ub2 + 1 entries (zeros).
void AllocMatrix(TMatrix& A, int Ub1, int Ub2);

// |X| < Eps; a negative Eps stands for kMachineEpsilon.
bool IsNearZero(double X, double Eps = -1.0);

double FloatMax(double X, double Y);
int IntMin(int X, int Y);
// |B| with the sign of A, zero counting as positive.
double SignTransfer(double A, double B);
// sqrt(X^2 + Y^2) without overflow or underflow in the squares.
double Hypotenuse(double X, double Y);

// Decomposes the rows Lb..Ub1, columns Lb..Ub2 block of A into U diag(S) V^T: A becomes U, S gets the
// singular values at Lb..Ub2 (not sorted), V the right factor. S and V are allocated by the caller.
// Fewer rows than columns: IncompatibleDimensions with A untouched; no convergence in 30 sweeps:
// NonConvergence, the factors left unusable.
enum class DecomposeStatus { Ok, NonConvergence, IncompatibleDimensions };
[[nodiscard]] DecomposeStatus SingularValueDecompose(TMatrix& A, int Lb, int Ub1, int Ub2, TVector& S, TMatrix& V);
// Every S[i] in Lb..Ub below Tol times the largest becomes 0.
void ZeroSmallSingularValues(TVector& S, int Lb, int Ub, double Tol);
// X := V diag(1/S) U^T B, a singular value that is not positive contributing 0: the minimum-norm
// least-squares solution once small values are zeroed.
void SolveBySingularValues(const TMatrix& U, const TVector& S, const TMatrix& V, const TVector& B, int Lb, int Ub1, int Ub2,
                           TVector& X);

}  // namespace geometry
