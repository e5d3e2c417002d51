#version 440
// The quads of a star field: every corner carries its quad's shape, passed on unchanged to the fragments.
layout(location = 0) in vec4 vertexPosition;
layout(location = 1) in vec4 segmentIn;
layout(location = 2) in vec4 shapeIn;
layout(location = 3) in vec4 colourIn;
layout(location = 0) out vec2 place;
layout(location = 1) out vec4 segment;
layout(location = 2) out vec4 shape;
layout(location = 3) out vec4 colour;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 boxShape;
};

void main()
{
    place = vertexPosition.xy;
    segment = segmentIn;
    shape = shapeIn;
    colour = colourIn;
    gl_Position = qt_Matrix * vertexPosition;
}
