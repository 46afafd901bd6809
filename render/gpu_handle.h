// Reference-counted holders of WebGPU objects: a copy adds a reference, a
// drop or replacement releases one.
#pragma once

#include <utility>

#include "render/webgpu_decl.h"

// Owns one reference to a WebGPU object for as long as the holder lives. GpuRefTraits maps each
// handle type to its AddRef and Release calls, and GpuHandle routes construction, assignment,
// reset and destruction through them, so that no null handle reaches either call. Moves hand the
// reference over without touching the count.
template <class T>
struct GpuRefTraits;

#define GPU_REF_TRAITS(Type, Name)                                  \
  template <>                                                       \
  struct GpuRefTraits<Type> {                                       \
    static void add_ref(Type h) { webgpu::wgpu##Name##AddRef(h); }  \
    static void release(Type h) { webgpu::wgpu##Name##Release(h); } \
  };
GPU_REF_TRAITS(WGPUInstance, Instance)
GPU_REF_TRAITS(WGPUAdapter, Adapter)
GPU_REF_TRAITS(WGPUDevice, Device)
GPU_REF_TRAITS(WGPUQueue, Queue)
GPU_REF_TRAITS(WGPUSurface, Surface)
GPU_REF_TRAITS(WGPUTexture, Texture)
GPU_REF_TRAITS(WGPUTextureView, TextureView)
GPU_REF_TRAITS(WGPUBuffer, Buffer)
GPU_REF_TRAITS(WGPUSampler, Sampler)
GPU_REF_TRAITS(WGPUShaderModule, ShaderModule)
GPU_REF_TRAITS(WGPUBindGroupLayout, BindGroupLayout)
GPU_REF_TRAITS(WGPUBindGroup, BindGroup)
GPU_REF_TRAITS(WGPUPipelineLayout, PipelineLayout)
GPU_REF_TRAITS(WGPURenderPipeline, RenderPipeline)
#undef GPU_REF_TRAITS

template <class T>
class GpuHandle {
 public:
  GpuHandle() = default;
  // Takes over one reference (the one a create call returned).
  explicit GpuHandle(T adopted) : h_(adopted) {}
  GpuHandle(const GpuHandle& o) : h_(o.h_) {
    if (h_ != nullptr) GpuRefTraits<T>::add_ref(h_);
  }
  GpuHandle(GpuHandle&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
  GpuHandle& operator=(const GpuHandle& o) {
    // The new reference is taken before the old one is released, so self-assignment cannot drop
    // the last reference on the way: a count of 1 goes to 2 and back to 1.
    if (o.h_ != nullptr) GpuRefTraits<T>::add_ref(o.h_);
    reset_to(o.h_);
    return *this;
  }
  GpuHandle& operator=(GpuHandle&& o) noexcept {
    if (this != &o) reset_to(std::exchange(o.h_, nullptr));
    return *this;
  }
  ~GpuHandle() { reset_to(nullptr); }

  // Replaces the object (adopting the new reference), releasing the old one.
  void reset(T adopted = nullptr) { reset_to(adopted); }
  T get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  // Adopts h without adding a reference; callers have already taken or been given one.
  void reset_to(T h) {
    T old = h_;
    h_ = h;
    if (old != nullptr) GpuRefTraits<T>::release(old);
  }
  T h_ = nullptr;
};
