#version 440
// The glass body inside the pane's rounded rectangle or ellipse: the blurred backdrop under the pane (frosted
// glass), or the texture the liquid body was refracted into.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 paneSize;
    float cornerRadius;
    float oval;
    // From the pane's coordinates to the source's texture coordinates.
    vec3 mapX;
    vec3 mapY;
};
layout(binding = 1) uniform sampler2D source;

float paneDistance(vec2 p, vec2 half_)
{
    if (oval > 0.5)
        return (length(p / half_) - 1.0) * min(half_.x, half_.y);
    vec2 q = abs(p) - half_ + cornerRadius;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - cornerRadius;
}

void main()
{
    vec2 p = qt_TexCoord0 * paneSize;
    float inside = clamp(0.5 - paneDistance(p - paneSize * 0.5, paneSize * 0.5), 0.0, 1.0);
    vec3 at = vec3(p, 1.0);
    fragColor = texture(source, vec2(dot(mapX, at), dot(mapY, at))) * inside * qt_Opacity;
}
