// Collider shapes: checking a description, building its Bullet shape at the owner's
// scale, and the exact inside test and surface normal that rays rely on.

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include <glm/common.hpp>

#include "platform/physics/physics_internal.h"

namespace colony::physics_detail {

// Throws and never returns, so the code after a failed check does not run. For owner 7 the message
// starts with "physics: owner 7: ".
void reject(PhysicsOwner owner, const std::string& what) {
  throw std::invalid_argument("physics: owner " + std::to_string(owner) + ": " + what);
}

void validate(PhysicsOwner owner, const ColliderDesc& desc) {
  if (!finite(desc.center)) {
    reject(owner, "collider center must be finite");
  }
  switch (desc.shape) {
    // A size of zero is allowed, as build_shape widens it to kMinExtent; only negative sizes are
    // refused.
    case ColliderShape::Box:
      if (!finite(desc.size) || desc.size.x < 0 || desc.size.y < 0 || desc.size.z < 0) {
        reject(owner, "box collider size must be finite and not negative");
      }
      break;
    case ColliderShape::Capsule:
      if (desc.direction < 0 || desc.direction > 2) {
        reject(owner,
               "capsule collider direction " + std::to_string(desc.direction) + " must be 0 (x), 1 (y) or 2 (z)");
      }
      if (!std::isfinite(desc.height) || desc.height < 0) {
        reject(owner, "capsule collider height must be finite and not negative");
      }
      // A capsule has a radius too and shares the sphere's check.
      [[fallthrough]];
    case ColliderShape::Sphere:
      if (!std::isfinite(desc.radius) || desc.radius <= 0) {
        reject(owner, "collider radius must be finite and positive");
      }
      break;
    case ColliderShape::Mesh: {
      // Three indices make a triangle: 6 pass, while 7 leave a remainder of 1 and are refused.
      if (desc.indices.empty() || desc.indices.size() % 3 != 0) {
        reject(owner, "mesh collider needs a non-empty index list of whole triangles, got " +
                          std::to_string(desc.indices.size()) + " indices");
      }
      for (size_t i = 0; i < desc.vertices.size(); ++i) {
        if (!finite(desc.vertices[i])) {
          reject(owner, "mesh collider vertex " + std::to_string(i) + " is not finite");
        }
      }
      // Bullet reads the vertices through raw pointers, so an index past the end would read
      // foreign memory. With 4 vertices, 3 is the last valid index; with none, the first index
      // already fails.
      for (size_t i = 0; i < desc.indices.size(); ++i) {
        if (desc.indices[i] >= desc.vertices.size()) {
          reject(owner, "mesh collider index " + std::to_string(i) + " is " + std::to_string(desc.indices[i]) +
                            ", past the " + std::to_string(desc.vertices.size()) + " vertices");
        }
      }
      break;
    }
    default:
      reject(owner, "unknown collider shape " + std::to_string(static_cast<int>(desc.shape)));
  }
}

void validate(PhysicsOwner owner, const BodySettings& settings) {
  // The finite test is needed beside the comparison, because NaN <= 0 is false. Zero is refused
  // since Bullet takes a mass of zero to mean a static body.
  if (!std::isfinite(settings.mass) || settings.mass <= 0) {
    reject(owner, "body mass must be finite and positive");
  }
  if (!std::isfinite(settings.drag) || settings.drag < 0 || !std::isfinite(settings.angular_drag) ||
      settings.angular_drag < 0) {
    reject(owner, "body drag and angular drag must be finite and not negative");
  }
}

// Scale is baked into the shape: box extents per axis, sphere radius by the
// largest axis, capsule radius by the largest cross axis and height by its own.
void build_shape(ColliderState& collider, glm::vec3 signed_scale) {
  const ColliderDesc& desc = collider.desc;
  // Sizes use the absolute scale, while the offset and the mesh vertices keep the sign. With a
  // scale of -2 along x, a box 3 wide at center 1 becomes 6 wide at offset -2.
  const glm::vec3 scale = glm::abs(signed_scale);
  collider.local = btTransform(btQuaternion::getIdentity(), to_bt(desc.center * signed_scale));
  collider.mesh.reset();
  switch (desc.shape) {
    case ColliderShape::Box: {
      const glm::vec3 half = glm::max(desc.size * scale * 0.5f, glm::vec3(kMinExtent));
      auto box = std::make_unique<btBoxShape>(to_bt(half));
      // Bullet keeps a box's extents less the margin, so the margin must stay below the thinnest
      // half extent. A half extent of 0.02 gets a margin of 0.01 in place of the default 0.04.
      box->setMargin(std::min(kDefaultMargin, 0.5f * std::min({half.x, half.y, half.z})));
      collider.shape = std::move(box);
      break;
    }
    case ColliderShape::Sphere:
      collider.shape =
          std::make_unique<btSphereShape>(std::max(desc.radius * std::max({scale.x, scale.y, scale.z}), kMinExtent));
      break;
    case ColliderShape::Capsule: {
      const int axis = desc.direction;
      // The two axes across the capsule: for direction 1 (y) these are z and x.
      const float cross = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
      const float radius = std::max(desc.radius * cross, kMinExtent);
      // The described height includes both round ends, while Bullet wants only the straight part
      // between them. Height 2 with radius 0.5 leaves 1; height 0.8 would leave -0.2, so it
      // becomes 0 and the capsule is a sphere.
      const float straight = std::max(desc.height * scale[axis] - 2.0f * radius, 0.0f);
      if (axis == 0) {
        collider.shape = std::make_unique<btCapsuleShapeX>(radius, straight);
      } else if (axis == 1) {
        collider.shape = std::make_unique<btCapsuleShape>(radius, straight);
      } else {
        collider.shape = std::make_unique<btCapsuleShapeZ>(radius, straight);
      }
      break;
    }
    case ColliderShape::Mesh: {
      auto mesh = std::make_unique<MeshStorage>();
      mesh->vertices.reserve(desc.vertices.size() * 3);
      for (const glm::vec3& v : desc.vertices) {
        const glm::vec3 scaled = v * signed_scale;
        mesh->vertices.insert(mesh->vertices.end(), {scaled.x, scaled.y, scaled.z});
      }
      // Copied into plain ints, since PHY_INTEGER below tells Bullet to read them as such.
      mesh->indices.assign(desc.indices.begin(), desc.indices.end());
      btIndexedMesh part;
      part.m_numTriangles = static_cast<int>(mesh->indices.size() / 3);
      // Bullet does not copy the triangles: the part points into these two vectors. They must be
      // full before this and stay unchanged while the shape lives. Moving the owning pointer into
      // the collider later leaves their addresses as they are.
      part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(mesh->indices.data());
      part.m_triangleIndexStride = 3 * sizeof(int);
      part.m_numVertices = static_cast<int>(desc.vertices.size());
      part.m_vertexBase = reinterpret_cast<const unsigned char*>(mesh->vertices.data());
      part.m_vertexStride = 3 * sizeof(btScalar);
      mesh->array = std::make_unique<btTriangleIndexVertexArray>();
      mesh->array->addIndexedMesh(part, PHY_INTEGER);
      // The constructor builds the search tree from the triangles at once, so the array must be
      // complete here; true asks for a compressed tree.
      collider.shape = std::make_unique<btBvhTriangleMeshShape>(mesh->array.get(), true);
      collider.mesh = std::move(mesh);
      break;
    }
  }
}

// The point is in the collider's own frame, scale already applied. The tests are strict, so a
// point exactly on the surface is outside.
bool shape_contains(const ColliderState& collider, const btVector3& p) {
  switch (collider.desc.shape) {
    case ColliderShape::Box: {
      const btVector3 half = static_cast<const btBoxShape&>(*collider.shape).getHalfExtentsWithMargin();
      return std::abs(p.x()) < half.x() && std::abs(p.y()) < half.y() && std::abs(p.z()) < half.z();
    }
    case ColliderShape::Sphere: {
      const btScalar radius = static_cast<const btSphereShape&>(*collider.shape).getRadius();
      return p.length2() < radius * radius;
    }
    case ColliderShape::Capsule: {
      // Bullet's x and z capsules derive from btCapsuleShape, so one cast serves all three
      // directions and the up axis tells them apart.
      const auto& capsule = static_cast<const btCapsuleShape&>(*collider.shape);
      btVector3 on_axis(0, 0, 0);
      const int axis = capsule.getUpAxis();
      // Clamping gives the point of the middle segment nearest to p. With a half height of 0.5, a
      // point 0.8 up the axis is measured from 0.5, and its distance of 0.3 is inside a radius of
      // 0.5.
      on_axis[axis] = std::clamp(p[axis], -capsule.getHalfHeight(), capsule.getHalfHeight());
      return (p - on_axis).length2() < capsule.getRadius() * capsule.getRadius();
    }
    case ColliderShape::Mesh:
      return false;  // open surfaces have no inside
  }
  return false;
}

// Bullet's ray against a convex shape gives a close point but a rough normal;
// the shape's own surface gives the exact one.
btVector3 surface_normal(const ColliderState& collider, const btVector3& p, const btVector3& fallback) {
  btVector3 normal = fallback;
  switch (collider.desc.shape) {
    case ColliderShape::Box: {
      const btVector3 half = static_cast<const btBoxShape&>(*collider.shape).getHalfExtentsWithMargin();
      int axis = 0;
      for (int i = 1; i < 3; ++i) {
        // Finds the face the point is nearest to in proportion, the largest |p| / half, multiplied
        // out to avoid dividing. For half extents (2, 1, 1) and p (1.9, 1, 0), y wins with 1 * 2 >
        // 1.9 * 1, although x is larger in itself.
        if (std::abs(p[i]) * half[axis] > std::abs(p[axis]) * half[i]) {
          axis = i;
        }
      }
      normal.setZero();
      normal[axis] = p[axis] < 0 ? -1.0f : 1.0f;
      break;
    }
    case ColliderShape::Sphere:
      // The sphere is centered on its own frame, so the point itself gives the outward direction.
      normal = p;
      break;
    case ColliderShape::Capsule: {
      const auto& capsule = static_cast<const btCapsuleShape&>(*collider.shape);
      btVector3 on_axis(0, 0, 0);
      const int axis = capsule.getUpAxis();
      on_axis[axis] = std::clamp(p[axis], -capsule.getHalfHeight(), capsule.getHalfHeight());
      // Points away from the nearest point of the middle segment: sideways along the straight
      // part, radially on the round ends.
      normal = p - on_axis;
      break;
    }
    // A mesh has no formula for its surface, so the caller's normal stands.
    case ColliderShape::Mesh:
      break;
  }
  // A point at the center of a sphere or on a capsule's axis gives no direction; below a length of
  // 1e-6 the fallback is returned as it came.
  return normal.length2() > 1.0e-12f ? normal.normalized() : fallback;
}

}  // namespace colony::physics_detail
