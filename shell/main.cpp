// Entry point of TVNK_P3D; the application run lives in the shell library.
int main()
{
    return 0;
}
