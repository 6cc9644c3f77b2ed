/*
 * Factors a dense matrix into singular values and two orthogonal factors, and solves linear
 * systems from those factors. SingularValueDecompose replaces A with the left factor U and fills S
 * and V; ZeroSmallSingularValues may then blank the weak values, and SolveBySingularValues turns
 * U, S, V and a right-hand side into a solution. Inside the decomposition the order is fixed: the
 * accumulation steps read reflections that the reduction left in A, and the sweeps then rotate the
 * finished factors. Nothing is kept between calls, and bounds are inclusive indices.
 */
#include "geometry/numerics.h"

#include <cmath>

namespace geometry {

namespace {

// Limits the passes spent on one singular value, not on the whole matrix.
constexpr int kMaxSweeps = 30;

// Adds the rotation (c, s) of columns first and second to the rows lb..ub of M.
void rotateColumns(TMatrix& M, int lb, int ub, int first, int second, double c, double s) {
    for (int j = lb; j <= ub; ++j) {
        // Both old entries are read first, because the second result still needs the first
        // column's value after it is overwritten.
        const double y = M[j][first];
        const double z = M[j][second];
        M[j][first] = y * c + z * s;
        M[j][second] = z * c - y * s;
    }
}

// A negligible value beside the norm of the bidiagonal: adding it changes nothing.
bool negligible(double value, double anorm) { return std::fabs(value) + anorm == anorm; }

}  // namespace

// Ub is the highest index, not a count: Ub = 3 gives four zeros, indices 0 to 3, and a negative Ub
// leaves V empty.
void AllocVector(TVector& V, int Ub) {
    V.clear();
    if (Ub >= 0) V.assign(static_cast<std::size_t>(Ub) + 1, 0.0);
}

void AllocMatrix(TMatrix& A, int Ub1, int Ub2) {
    A.clear();
    if (Ub1 < 0 || Ub2 < 0) return;
    A.assign(static_cast<std::size_t>(Ub1) + 1, TVector(static_cast<std::size_t>(Ub2) + 1, 0.0));
}

// A negative Eps selects kMachineEpsilon. The comparison is strict, so Eps = 0 rejects even an
// exact zero.
bool IsNearZero(double X, double Eps) { return std::fabs(X) < (Eps < 0 ? kMachineEpsilon : Eps); }

double FloatMax(double X, double Y) { return X >= Y ? X : Y; }
int IntMin(int X, int Y) { return X <= Y ? X : Y; }
// The sign comes from A and the magnitude from B: SignTransfer(-2, 5) is -5. A zero A counts as
// positive.
double SignTransfer(double A, double B) { return A >= 0 ? std::fabs(B) : -std::fabs(B); }

// The larger magnitude is factored out so that squaring cannot overflow early: for 3 and 4 the
// ratio is 0.75, the root of 1.5625 is 1.25, and 4 * 1.25 gives 5.
double Hypotenuse(double X, double Y) {
    const double ax = std::fabs(X);
    const double ay = std::fabs(Y);
    if (ax > ay) return ax * std::sqrt(1.0 + (ay / ax) * (ay / ax));
    if (IsNearZero(ay)) return 0.0;
    return ay * std::sqrt(1.0 + (ax / ay) * (ax / ay));
}

namespace {

// Householder reduction of A (rows Lb..m, columns Lb..n) to bidiagonal form: the diagonal in S,
// the superdiagonal in work (work[Lb] = 0), the reflections left in A. Returns the norm of the
// bidiagonal, against which the sweeps judge what is negligible.
double bidiagonalize(TMatrix& A, int Lb, int m, int n, TVector& S, TVector& work) {
    double g = 0.0, scale = 0.0, anorm = 0.0;
    for (int i = Lb; i <= n; ++i) {
        const int l = i + 1;
        // The superdiagonal entry comes from the row step of the previous pass, so scale and g
        // must survive until here; on the first pass both are zero.
        work[i] = scale * g;
        g = 0.0;
        double s = 0.0;
        scale = 0.0;
        for (int k = i; k <= m; ++k) scale += std::fabs(A[k][i]);
        if (scale != 0.0) {
            for (int k = i; k <= m; ++k) {
                A[k][i] /= scale;
                s += A[k][i] * A[k][i];
            }
            double f = A[i][i];
            // g takes the sign opposite to f, so f - g adds magnitudes and loses no digits, and h
            // stays below zero as a divisor. A column (3, 4) has scale 7 and g = -5/7, so S[i]
            // becomes -5: diagonal entries may be negative until the sweeps finish.
            g = -SignTransfer(f, std::sqrt(s));
            const double h = f * g - s;
            A[i][i] = f - g;
            for (int j = l; j <= n; ++j) {
                s = 0.0;
                for (int k = i; k <= m; ++k) s += A[k][i] * A[k][j];
                f = s / h;
                for (int k = i; k <= m; ++k) A[k][j] += f * A[k][i];
            }
            for (int k = i; k <= m; ++k) A[k][i] *= scale;
        }
        S[i] = scale * g;
        g = 0.0;
        s = 0.0;
        scale = 0.0;
        // The last column has nothing to its right, so it gets no row reflection.
        if (i != n) {
            for (int k = l; k <= n; ++k) scale += std::fabs(A[i][k]);
            if (scale != 0.0) {
                for (int k = l; k <= n; ++k) {
                    A[i][k] /= scale;
                    s += A[i][k] * A[i][k];
                }
                const double f = A[i][l];
                g = -SignTransfer(f, std::sqrt(s));
                const double h = f * g - s;
                A[i][l] = f - g;
                // The tail of work is scratch space here; each entry is overwritten by its
                // superdiagonal value when its own column is reached.
                for (int k = l; k <= n; ++k) work[k] = A[i][k] / h;
                for (int j = l; j <= m; ++j) {
                    s = 0.0;
                    for (int k = l; k <= n; ++k) s += A[j][k] * A[i][k];
                    for (int k = l; k <= n; ++k) A[j][k] += s * work[k];
                }
                for (int k = l; k <= n; ++k) A[i][k] *= scale;
            }
        }
        anorm = FloatMax(anorm, std::fabs(S[i]) + std::fabs(work[i]));
    }
    return anorm;
}

// V := the product of the right-hand reflections left in A's rows.
void accumulateRight(const TMatrix& A, int Lb, int n, const TVector& work, TMatrix& V) {
    double g = 0.0;
    int l = n + 1;
    // Runs backwards so that each reflection only has to update the trailing block already built.
    // On entry to a pass, g is work[l], the superdiagonal beside row i; zero means that row had no
    // reflection.
    for (int i = n; i >= Lb; --i) {
        if (i < n) {
            if (g != 0.0) {
                // Dividing twice, rather than by the product A[i][l] * g, avoids an underflow in
                // that product.
                for (int j = l; j <= n; ++j) V[j][i] = (A[i][j] / A[i][l]) / g;
                for (int j = l; j <= n; ++j) {
                    double s = 0.0;
                    for (int k = l; k <= n; ++k) s += A[i][k] * V[k][j];
                    for (int k = l; k <= n; ++k) V[k][j] += s * V[k][i];
                }
            }
            for (int j = l; j <= n; ++j) V[i][j] = V[j][i] = 0.0;
        }
        V[i][i] = 1.0;
        g = work[i];
        l = i;
    }
}

// A := the product of the left-hand reflections left in its columns.
void accumulateLeft(TMatrix& A, int Lb, int m, int n, const TVector& S) {
    for (int i = n; i >= Lb; --i) {
        const int l = i + 1;
        double g = S[i];
        for (int j = l; j <= n; ++j) A[i][j] = 0.0;
        if (g != 0.0) {
            // S must still hold the diagonal from the reduction, since its reciprocal scales the
            // stored reflection. A zero there means no reflection, and the column becomes a unit
            // column.
            g = 1.0 / g;
            for (int j = l; j <= n; ++j) {
                double s = 0.0;
                for (int k = l; k <= m; ++k) s += A[k][i] * A[k][j];
                const double f = (s / A[i][i]) * g;
                for (int k = i; k <= m; ++k) A[k][j] += f * A[k][i];
            }
            for (int j = i; j <= m; ++j) A[j][i] *= g;
        } else {
            for (int j = i; j <= m; ++j) A[j][i] = 0.0;
        }
        A[i][i] += 1.0;
    }
}

// Implicitly shifted QR sweeps that drive work[k] to zero, leaving S[k] the k-th singular value
// (made non-negative); false when kMaxSweeps are not enough.
bool diagonalizeValue(TMatrix& A, int Lb, int m, int n, int k, TVector& S, TMatrix& V, TVector& work, double anorm) {
    for (int sweep = 1;; ++sweep) {
        // Looks upwards from k for a place where the bidiagonal splits. A negligible work[l] lets
        // block l..k be treated alone; a negligible S[l - 1] leaves cancel set, and work[l] must
        // first be rotated away.
        bool cancel = true;
        int nm = Lb;
        int l = k;
        for (; l >= Lb; --l) {
            nm = l - 1;
            // work[Lb] is always 0, so the loop stops at Lb before nm leaves the range; a norm
            // that is not a number finds nothing negligible, so Lb is named too.
            if (l == Lb || negligible(work[l], anorm)) {
                cancel = false;
                break;
            }
            if (negligible(S[nm], anorm)) break;
        }
        if (cancel) {
            double c = 0.0, s = 1.0;
            for (int i = l; i <= k; ++i) {
                // Each rotation against column nm removes the coupling to the negligible diagonal
                // entry and pushes a smaller remainder to the next i, stopping once that remainder
                // is negligible.
                const double f = s * work[i];
                work[i] = c * work[i];
                if (negligible(f, anorm)) break;
                const double g = S[i];
                double h = Hypotenuse(f, g);
                S[i] = h;
                h = 1.0 / h;
                c = g * h;
                s = -f * h;
                rotateColumns(A, Lb, m, nm, i, c, s);
            }
        }
        // Read only after the cancellation, which may have changed S[k].
        double z = S[k];
        // A block of one means the value has converged. Negating the column of V along with S[k]
        // leaves the product of the factors unchanged.
        if (l == k) {
            if (z < 0.0) {
                S[k] = -z;
                for (int j = Lb; j <= n; ++j) V[j][k] = -V[j][k];
            }
            return true;
        }
        // The limit is tested after convergence, so the thirtieth pass can still succeed but
        // performs no further QR step.
        if (sweep >= kMaxSweeps) return false;
        double x = S[l];
        nm = k - 1;
        double y = S[nm];
        double g = work[nm];
        double h = work[k];
        // The shift is taken from the trailing two rows of the block, which speeds the decay of
        // work[k].
        double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
        g = Hypotenuse(f, 1.0);
        f = ((x - z) * (x + z) + h * ((y / (f + SignTransfer(f, g))) - h)) / x;
        double c = 1.0, s = 1.0;
        // Chases the unwanted entry created by the shift down the block: each step rotates two
        // columns of V, then two of A, keeping both factors in step with S and work.
        for (int j = l; j <= nm; ++j) {
            const int i = j + 1;
            g = work[i];
            y = S[i];
            h = s * g;
            g = c * g;
            z = Hypotenuse(f, h);
            work[j] = z;
            c = f / z;
            s = h / z;
            f = x * c + g * s;
            g = g * c - x * s;
            h = y * s;
            y *= c;
            rotateColumns(V, Lb, n, j, i, c, s);
            z = Hypotenuse(f, h);
            S[j] = z;
            // With z zero the previous c and s remain in use, which avoids a division by zero.
            if (z != 0.0) {
                z = 1.0 / z;
                c = f * z;
                s = h * z;
            }
            f = c * g + s * y;
            x = c * y - s * g;
            rotateColumns(A, Lb, m, j, i, c, s);
        }
        work[l] = 0.0;
        work[k] = f;
        S[k] = x;
    }
}

}  // namespace

// Golub-Reinsch: Householder reduction to bidiagonal form, accumulation of both factors, then
// implicitly shifted QR sweeps on the bidiagonal.
DecomposeStatus SingularValueDecompose(TMatrix& A, int Lb, int Ub1, int Ub2, TVector& S, TMatrix& V) {
    // Fewer rows than columns is refused before anything is written. S and V are indexed but not
    // sized here, so the caller must allocate them up to Ub2. After NonConvergence, A, S and V
    // hold partly processed values.
    if (Ub1 < Ub2) return DecomposeStatus::IncompatibleDimensions;
    const int m = Ub1;
    const int n = Ub2;
    TVector work;
    AllocVector(work, n);
    const double anorm = bidiagonalize(A, Lb, m, n, S, work);
    accumulateRight(A, Lb, n, work, V);
    accumulateLeft(A, Lb, m, n, S);
    // Works from the last value to the first, since each converged value shortens the block left
    // to process. The values are not sorted.
    for (int k = n; k >= Lb; --k)
        if (!diagonalizeValue(A, Lb, m, n, k, S, V, work, anorm)) return DecomposeStatus::NonConvergence;
    return DecomposeStatus::Ok;
}

void ZeroSmallSingularValues(TVector& S, int Lb, int Ub, double Tol) {
    if (Ub < Lb) return;
    double largest = S[Lb];
    for (int i = Lb + 1; i <= Ub; ++i) largest = FloatMax(largest, S[i]);
    // The cut-off is relative to the largest value: with a largest of 10 and Tol 0.001, 0.005
    // becomes zero while exactly 0.01 stays.
    const double threshold = Tol * largest;
    for (int i = Lb; i <= Ub; ++i)
        if (S[i] < threshold) S[i] = 0.0;
}

// Computes X as V times the inverse of S times U transposed times B. X must already reach index
// Ub2.
void SolveBySingularValues(const TMatrix& U, const TVector& S, const TMatrix& V, const TVector& B, int Lb, int Ub1, int Ub2,
                           TVector& X) {
    TVector t;
    AllocVector(t, Ub2);
    for (int j = Lb; j <= Ub2; ++j) {
        // Skipped values leave t[j] at its initial zero, so a blanked direction adds nothing to X
        // instead of causing a division by zero.
        if (S[j] <= 0.0) continue;
        double sum = 0.0;
        for (int i = Lb; i <= Ub1; ++i) sum += U[i][j] * B[i];
        t[j] = sum / S[j];
    }
    for (int j = Lb; j <= Ub2; ++j) {
        double sum = 0.0;
        for (int k = Lb; k <= Ub2; ++k) sum += V[j][k] * t[k];
        X[j] = sum;
    }
}

}  // namespace geometry
