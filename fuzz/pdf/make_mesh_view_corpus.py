#!/usr/bin/python3
"""Seeds of mesh_view_fuzz: well-formed meshes of each type and small view images, in the
target's layout (parameter bytes first, then the stream's data). Usage: make_mesh_view_corpus.py
folder"""
import os
import sys

BITS = [0, 1, 2, 4, 8, 12, 16, 24, 32, 33, -8]


def mesh(type_, space, bpf, bpc, decode, data):
    # mode, type, space, flag bits, coordinate bits, component bits (8), vertices per row (2),
    # Decode length and values (each stored as (v + 20) / 2).
    head = [0, type_ - 4, space, BITS.index(bpf), BITS.index(bpc), 2, 3, len(decode)]
    head += [int((v + 20) / 2) for v in decode]
    return bytes(head) + data


def view(w, h, space, pixels):
    # mode, flags (Width, Height as integers, ColorSpace), width, height, space, angle 180,
    # new size 0 x 0 (kept), then the samples.
    return bytes([1, 1 | 2 | 4 | 16, w + 2, h + 2, space, 128 + 45, 1, 1]) + pixels


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    tri = bytes([0, 0, 0, 255, 0, 200, 0, 0, 0, 100, 200, 128])
    seeds = {
        "mesh4_gray": mesh(4, 0, 8, 8, [0, 200, 0, 200, 0, 1], tri),
        "mesh5_gray": mesh(5, 0, 8, 8, [0, 200, 0, 200, 0, 1],
                           bytes([0, 0, 0, 100, 0, 80, 0, 100, 50, 100, 100, 200])),
        "mesh6_rgb": mesh(6, 1, 8, 8, [0, 200, 0, 200, 0, 1, 0, 1, 0, 1],
                          bytes([0]) + bytes(range(0, 240, 10)) + bytes(12)),
        "mesh7_cmyk": mesh(7, 2, 8, 16, [0, 200, 0, 200, 0, 1, 0, 1, 0, 1, 0, 1],
                           bytes([0]) + bytes(64) + bytes(range(16))),
        "view_gray": view(2, 2, 0, bytes([0, 64, 128, 255])),
        "view_rgb": view(3, 1, 1, bytes(range(9))),
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


main()
