/*
 * Small matrices are decomposed into singular values and the factors are multiplied back, checked
 * for orthonormality or used to solve linear systems with known answers. The decomposition
 * overwrites its input with U and fills S and V, which the caller must size beforehand, so tests
 * that need the input later keep a copy. The solver then takes U, S, V and the right-hand side.
 * Bounds are passed as the first index, the last row and the last column, all inclusive.
 */
#include "geometry/numerics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace geometry {
namespace {

TMatrix matrixOf(std::initializer_list<std::initializer_list<double>> rows) {
    TMatrix m;
    for (const auto& row : rows) m.emplace_back(row);
    return m;
}

// U diag(S) V^T rebuilt from the factors.
TMatrix recompose(const TMatrix& U, const TVector& S, const TMatrix& V) {
    TMatrix out(U.size(), TVector(V.size(), 0.0));
    for (std::size_t i = 0; i < U.size(); ++i)
        for (std::size_t j = 0; j < V.size(); ++j)
            for (std::size_t k = 0; k < S.size(); ++k) out[i][j] += U[i][k] * S[k] * V[j][k];
    return out;
}

TEST(SingularValueDecompose, RecomposesTheMatrixWithOrthonormalFactors) {
    // The fixed seed makes a failing matrix come up again on the next run.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-3.0, 3.0);
    for (const auto& [rows, columns] : {std::pair{2, 2}, {5, 3}, {12, 8}, {40, 20}}) {
        SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(columns));
        TMatrix a;
        // The allocators take the last index, not the count, hence the - 1.
        AllocMatrix(a, rows - 1, columns - 1);
        for (auto& row : a)
            for (double& x : row) x = value(random);
        const TMatrix original = a;
        TVector s;
        TMatrix v;
        AllocVector(s, columns - 1);
        AllocMatrix(v, columns - 1, columns - 1);
        ASSERT_EQ(SingularValueDecompose(a, 0, rows - 1, columns - 1, s, v), DecomposeStatus::Ok);
        const TMatrix back = recompose(a, s, v);
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < columns; ++j) EXPECT_NEAR(back[i][j], original[i][j], 1e-10);
        for (int p = 0; p < columns; ++p) {
            EXPECT_GE(s[p], 0.0);
            // Each pair of columns is multiplied out: 1 for a column with itself, 0 for two
            // different ones. Only columns are tested for U, because a tall U has too few of them
            // for its rows to be orthonormal.
            for (int q = 0; q < columns; ++q) {
                double uu = 0, vv = 0;
                for (int i = 0; i < rows; ++i) uu += a[i][p] * a[i][q];
                for (int i = 0; i < columns; ++i) vv += v[i][p] * v[i][q];
                EXPECT_NEAR(uu, p == q ? 1.0 : 0.0, 1e-10);
                EXPECT_NEAR(vv, p == q ? 1.0 : 0.0, 1e-10);
            }
        }
    }
}

TEST(SingularValueDecompose, IdentityHasUnitValues) {
    TMatrix a = matrixOf({{1, 0}, {0, 1}});
    TVector s(2);
    TMatrix v(2, TVector(2));
    EXPECT_EQ(SingularValueDecompose(a, 0, 1, 1, s, v), DecomposeStatus::Ok);
    EXPECT_NEAR(s[0], 1.0, 1e-15);
    EXPECT_NEAR(s[1], 1.0, 1e-15);
    // A column of U and its partner in V may both change sign without changing the product, so
    // only magnitudes are compared.
    EXPECT_NEAR(std::fabs(a[0][0]), 1.0, 1e-15);
    EXPECT_NEAR(std::fabs(v[1][1]), 1.0, 1e-15);
}

TEST(SingularValueDecompose, WideMatrixIsRefusedUntouched) {
    TMatrix a = matrixOf({{1, 2, 3}, {4, 5, 6}});
    const TMatrix original = a;
    TVector s(3);
    TMatrix v(3, TVector(3));
    // Two rows cannot carry three columns. The exact comparison below shows that the refusal comes
    // before anything is written.
    EXPECT_EQ(SingularValueDecompose(a, 0, 1, 2, s, v), DecomposeStatus::IncompatibleDimensions);
    EXPECT_EQ(a, original);
}

TEST(SingularValueDecompose, NonFiniteEntryDoesNotConverge) {
    // No sweep makes a not-a-number negligible: the decomposition says so instead of answering.
    TMatrix a = matrixOf({{1, 2}, {std::nan(""), 4}, {5, 6}});
    TVector s(2);
    TMatrix v(2, TVector(2));
    EXPECT_EQ(SingularValueDecompose(a, 0, 2, 1, s, v), DecomposeStatus::NonConvergence);
}

TEST(SolveBySingularValues, RankDeficientSystemGivesTheMinimumNormSolution) {
    // Two equal columns: x0 + x1 is fixed by least squares, the null direction (1, -1) is left out.
    TMatrix a = matrixOf({{1, 1}, {2, 2}, {3, 3}});
    const TVector b = {2, 4, 6};
    TVector s(2);
    TMatrix v(2, TVector(2));
    ASSERT_EQ(SingularValueDecompose(a, 0, 2, 1, s, v), DecomposeStatus::Ok);
    // Rounding may leave the vanishing singular value tiny instead of zero, and dividing by it
    // would swamp the answer. Set to exactly 0, it drops out, and of all solutions with x0 + x1 =
    // 2 the shortest, (1, 1), remains.
    ZeroSmallSingularValues(s, 0, 1, 1e-6);
    EXPECT_EQ(std::min(s[0], s[1]), 0.0);
    TVector x(2);
    SolveBySingularValues(a, s, v, b, 0, 2, 1, x);
    EXPECT_NEAR(x[0], 1.0, 1e-12);
    EXPECT_NEAR(x[1], 1.0, 1e-12);
}

TEST(SolveBySingularValues, HonoursTheLowerBound) {
    // The same square system placed at index 1 of arrays whose entry 0 holds garbage.
    TMatrix a = matrixOf({{99, 99, 99}, {99, 2, 1}, {99, 1, 3}});
    TVector b = {99, 3, 5};
    TVector s(3, 99.0);
    TMatrix v(3, TVector(3, 99.0));
    ASSERT_EQ(SingularValueDecompose(a, 1, 2, 2, s, v), DecomposeStatus::Ok);
    TVector x(3, 99.0);
    SolveBySingularValues(a, s, v, b, 1, 2, 2, x);
    // From 2x + y = 3 and x + 3y = 5, with determinant 5: x = (9 - 5) / 5 = 0.8 and y = (10 - 3) /
    // 5 = 1.4.
    EXPECT_NEAR(x[1], 0.8, 1e-12);
    EXPECT_NEAR(x[2], 1.4, 1e-12);
    // Entry 0 lies below the lower bound and must not be written.
    EXPECT_EQ(x[0], 99.0);
}

TEST(Numerics, Hypotenuse) {
    EXPECT_EQ(Hypotenuse(0, 0), 0.0);
    EXPECT_DOUBLE_EQ(Hypotenuse(3, -4), 5.0);
    // Squaring 1e200 directly would overflow to infinity, so the larger side has to be factored
    // out first.
    EXPECT_DOUBLE_EQ(Hypotenuse(1e200, 1e200), std::sqrt(2.0) * 1e200);
    // The first argument supplies the sign and the second the magnitude; zero counts as positive.
    EXPECT_DOUBLE_EQ(SignTransfer(0.0, -2.0), 2.0);
    EXPECT_DOUBLE_EQ(SignTransfer(-1.0, 2.0), -2.0);
    EXPECT_TRUE(IsNearZero(1e-17));
    EXPECT_FALSE(IsNearZero(1e-3, 1e-4));
}

}  // namespace
}  // namespace geometry
