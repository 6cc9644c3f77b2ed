#pragma once
// Dense vectors and matrices of doubles, the singular value decomposition and the least-squares solve
// built on it: the numerics behind the template geometry fit (geometry/layout/template_fitting.h).
//
// Routines work on the index range Lb..Ub of arrays allocated with Ub + 1 entries. They raise nothing:
// a failure leaves a code in the error state below (0 none, 7 no convergence, 9 incompatible
// dimensions), which the caller reads.
#include <string>
#include <vector>

namespace geometry {

using TVector = std::vector<double>;
using TMatrix = std::vector<TVector>;  // rows

// The tolerance IsNearZero takes for a negative Eps: 2^-55.
inline constexpr double kMachineEpsilon = 2.7755575615628914e-17;
inline constexpr int kMathOk = 0, kMathNonConvergence = 7, kMathIncompatibleDimensions = 9;

// Ub < 0 empties V; otherwise V gets Ub + 1 entries (zeros).
void AllocVector(TVector& V, int Ub);
// Either bound below 0 empties A; otherwise Ub1 + 1 rows of Ub2 + 1 entries (zeros).
void AllocMatrix(TMatrix& A, int Ub1, int Ub2);

// |X| < Eps; a negative Eps stands for kMachineEpsilon.
bool IsNearZero(double X, double Eps = -1.0);

// The error state: the code of the last failure (or 0) and its message. The message is Msg when Msg is
// not empty or Code lies past the table (then possibly empty), else the table's text for Code.
void SetMathError(int Code, const std::string& Msg = {});
int MathErr();
const std::string& MathErrMessage();

double FloatMax(double X, double Y);
int IntMin(int X, int Y);
// |B| with the sign of A, zero counting as positive.
double SignTransfer(double A, double B);
// sqrt(X^2 + Y^2) without overflow or underflow in the squares; sets the error code 0.
double Hypotenuse(double X, double Y);

// Decomposes the rows Lb..Ub1, columns Lb..Ub2 block of A into U diag(S) V^T: A becomes U, S gets the
// singular values at Lb..Ub2 (not sorted), V the right factor. S and V are allocated by the caller.
// Fewer rows than columns: code 9 with A untouched; no convergence in 30 sweeps: code 7.
void SingularValueDecompose(TMatrix& A, int Lb, int Ub1, int Ub2, TVector& S, TMatrix& V);
// Every S[i] in Lb..Ub below Tol times the largest becomes 0.
void ZeroSmallSingularValues(TVector& S, int Lb, int Ub, double Tol);
// X := V diag(1/S) U^T B, a singular value that is not positive contributing 0: the minimum-norm
// least-squares solution once small values are zeroed.
void SolveBySingularValues(const TMatrix& U, const TVector& S, const TMatrix& V, const TVector& B, int Lb, int Ub1, int Ub2,
                           TVector& X);

}  // namespace geometry
