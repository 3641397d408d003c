// Row-vector 4x4 matrices with the translation in row 3 (_41, _42, _43),
// built exactly like the classic fixed-function helper library so that stored
// matrices read back with the same values the drawing code computed.
#pragma once

#include <cmath>

namespace gfx {

struct Vec2 {
  float x = 0.0f, y = 0.0f;
};

struct Vec4 {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

struct Mat4 {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

  static constexpr Mat4 Identity() { return Mat4{}; }

  static constexpr Mat4 Scaling(float sx, float sy, float sz) {
    Mat4 r;
    r.m[0][0] = sx;
    r.m[1][1] = sy;
    r.m[2][2] = sz;
    return r;
  }

  static constexpr Mat4 Translation(float x, float y, float z) {
    Mat4 r;
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
  }

  // Counter-clockwise for v * M (positive angles turn +x towards +y).
  static Mat4 RotationZ(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    Mat4 r;
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    return r;
  }

  // A * B: applying the result is applying A first, then B.
  static constexpr Mat4 Multiply(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) {
        float sum = 0.0f;
        for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
        r.m[i][j] = sum;
      }
    }
    return r;
  }

  // Left-handed orthographic projection; clip z runs 0..1 from near to far.
  static constexpr Mat4 OrthoLH(float w, float h, float zn, float zf) {
    Mat4 r;
    r.m[0][0] = 2.0f / w;
    r.m[1][1] = 2.0f / h;
    r.m[2][2] = 1.0f / (zf - zn);
    r.m[3][2] = zn / (zn - zf);
    return r;
  }

  constexpr bool operator==(const Mat4& o) const {
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        if (m[i][j] != o.m[i][j]) return false;
    return true;
  }
};

inline constexpr Mat4 operator*(const Mat4& a, const Mat4& b) { return Mat4::Multiply(a, b); }

// v * M for the point (x, y, z, 1).
inline constexpr Vec4 TransformPoint(const Mat4& mat, float x, float y, float z) {
  Vec4 r;
  r.x = x * mat.m[0][0] + y * mat.m[1][0] + z * mat.m[2][0] + mat.m[3][0];
  r.y = x * mat.m[0][1] + y * mat.m[1][1] + z * mat.m[2][1] + mat.m[3][1];
  r.z = x * mat.m[0][2] + y * mat.m[1][2] + z * mat.m[2][2] + mat.m[3][2];
  r.w = x * mat.m[0][3] + y * mat.m[1][3] + z * mat.m[2][3] + mat.m[3][3];
  return r;
}

}  // namespace gfx
