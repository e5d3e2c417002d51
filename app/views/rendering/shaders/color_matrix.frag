#version 440
// Colour correction of an output: the 4 x 4 part of the colour matrix and its offset, on straight colour.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    mat4 colorMatrix;
    vec4 colorOffset;
};
layout(binding = 1) uniform sampler2D source;

void main()
{
    vec4 p = texture(source, qt_TexCoord0);
    vec4 c = p.a > 0.0 ? vec4(p.rgb / p.a, p.a) : vec4(0.0);
    vec4 m = clamp(colorMatrix * c + colorOffset, 0.0, 1.0);
    fragColor = vec4(m.rgb * m.a, m.a) * qt_Opacity;
}
